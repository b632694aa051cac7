// The real engine in real time against real child processes. Every run deselects whatever
// the scan found beyond the test's own helpers, so nothing else on the machine is touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <thread>
#include <vector>

#include "engine/cleaner.h"
#include "engine/executors.h"
#include "memory/memory.h"
#include "platform/linux/pkexecrunner.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/linux/systemdservices.h"
#include "realplatform.h"
#include "support/childprocess.h"
#include "support/privatexserver.h"

namespace brisolo {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::exitedWith;
using testing::killedBy;

// Runs the event loop until the run has finished, at most `timeout`.
bool runUntilDone(const Cleaner& cleaner, std::chrono::milliseconds timeout = 30s) {
    QElapsedTimer timer;
    timer.start();
    while (cleaner.stage() != Cleaner::Stage::Done) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Asks for the sheet and runs the event loop until its scan is in.
bool openSheet(Cleaner& cleaner, std::chrono::milliseconds timeout = 30s) {
    cleaner.prepareExtreme();
    QElapsedTimer timer;
    timer.start();
    while (cleaner.stage() != Cleaner::Stage::Confirming) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Leaves only `ours` selected in the sheet; true when each of them was offered.
bool selectOnly(Cleaner& cleaner, const QSet<int32_t>& ours) {
    QSet<int32_t> offered;
    for (int i = 0; i < cleaner.targets().size(); ++i) {
        const int32_t id = cleaner.targets()[i].id;
        cleaner.setTargetSelected(i, ours.contains(id));
        if (ours.contains(id)) offered << id;
    }
    for (int i = 0; i < cleaner.services().size(); ++i) {
        const int32_t id = cleaner.services()[i].id;
        cleaner.setServiceSelected(i, ours.contains(id));
        if (ours.contains(id)) offered << id;
    }
    return offered == ours;
}

class RealTime : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "realtime_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    // As root, helper services run as nobody and the engine acts for nobody: root's own
    // processes would all go to the administrator script instead of the signal path.
    std::vector<std::string> asServiceUser(std::vector<std::string> argv) {
        if (::geteuid() != 0) return argv;
        real.processes.uid = 65534;
        argv.insert(argv.begin(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        return argv;
    }

    testing::RealPlatform real;
};

TEST_F(RealTime, PoliteApplicationQuitsAndStubbornOneIsForcedAfterEightSeconds) {
    testing::PrivateXServer server;
    if (!server.start()) GTEST_SKIP() << "no Xvfb";
    linux_backend::X11AppControl appControl(real.platform().control, server.display());
    ChildProcess polite({WINDOW_HELPER, "polite"}, true);
    ChildProcess stubborn({WINDOW_HELPER, "stubborn"}, true);
    ASSERT_EQ(polite.readLine(10s), "ready");
    ASSERT_EQ(stubborn.readLine(10s), "ready");
    // No desktop entry describes the helpers: the application list is staged.
    real.useStagedApps = true;
    for (const auto& [pid, name] :
         {std::pair{polite.pid(), "Höflich"}, std::pair{stubborn.pid(), "Stur"}}) {
        RunningApp app;
        app.pid = pid;
        app.bundleID = QStringLiteral("org.brisolo.test.") + QString::number(pid);
        app.localizedName = QString::fromUtf8(name);
        app.activationPolicy = ActivationPolicy::regular;
        real.stagedApps.apps << app;
    }
    Platform platform = real.platform();
    const Platform withX{platform.kernel,     platform.tools,  platform.processes, platform.apps,
                         platform.services,   platform.origin, platform.control,   appControl,
                         platform.privileged, platform.clock};
    Cleaner cleaner(withX);
    ASSERT_TRUE(openSheet(cleaner));
    ASSERT_TRUE(selectOnly(cleaner, {polite.pid(), stubborn.pid()}));

    QElapsedTimer timer;
    timer.start();
    cleaner.start(true);
    ASSERT_TRUE(runUntilDone(cleaner));
    EXPECT_TRUE(exitedWith(polite.waitExit(1s), 0)) << "the polite one was not asked";
    EXPECT_TRUE(killedBy(stubborn.waitExit(1s), SIGKILL));
    EXPECT_GE(timer.elapsed(), 8000);
    ASSERT_TRUE(cleaner.note().has_value());
    EXPECT_TRUE(cleaner.note()->split('\n').contains(QStringLiteral("Hart beendet: Stur")))
        << cleaner.note()->toStdString();
}

TEST_F(RealTime, StubbornServiceIsKilledAfterTwoSecondsAndAWatchdoggedOneIsNamed) {
    // Both services are copies under names of their own: the remark names services by
    // executable, and tests running beside this one start servicehelpers of their own, which
    // the closing rescan would take for the stubborn one come back.
    QTemporaryDir dir;
    const QString copy = dir.filePath("wachhund");
    const QString stur = dir.filePath("stur");
    for (const QString& path : {copy, stur}) {
        ASSERT_TRUE(QFile::copy(SERVICE_HELPER, path));
        ASSERT_TRUE(QFile::setPermissions(
            path, QFile::permissions(SERVICE_HELPER) | QFile::ExeOther | QFile::ReadOther));
    }
    ASSERT_TRUE(
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));

    ChildProcess stubborn(asServiceUser({stur.toStdString(), "ignore-term"}), true);
    ASSERT_EQ(stubborn.readLine(10s), "ready");
    // The supervisor (a shell, platform code, never offered) starts a new copy at once.
    ChildProcess supervisor(
        asServiceUser({"/bin/sh", "-c", "while :; do '" + copy.toStdString() + "' sleep; done"}),
        true);
    ASSERT_EQ(supervisor.readLine(10s), "ready");
    int32_t watched = 0;
    ASSERT_TRUE(testing::waitFor([&] {
        for (const ProcRow& row : Memory::processTable(real.platform().tools))
            if (row.ppid == supervisor.pid()) watched = row.pid;
        return watched != 0;
    }));

    real.useStagedApps = true;
    const Platform platform = real.platform();
    Cleaner cleaner(platform);
    ASSERT_TRUE(openSheet(cleaner));
    ASSERT_TRUE(selectOnly(cleaner, {stubborn.pid(), watched}));

    cleaner.start(true);
    ASSERT_TRUE(runUntilDone(cleaner));
    EXPECT_TRUE(killedBy(stubborn.waitExit(1s), SIGKILL));
    ASSERT_TRUE(cleaner.note().has_value());
    EXPECT_TRUE(cleaner.note()->split('\n').contains(
        QStringLiteral("Sofort neu gestartet (hat einen Watchdog): wachhund")))
        << cleaner.note()->toStdString();
    EXPECT_FALSE(cleaner.note()->contains(QStringLiteral("stur")));
}

// A service manager that takes its time over a stop, as systemctl does without --no-block
// while a unit ignores SIGTERM: the window's thread must go on all the same.
TEST_F(RealTime, ASlowStopRequestLeavesTheWindowsThreadFree) {
    QTemporaryDir dir;
    const QString asked = dir.filePath("asked");
    const QString systemctl = dir.filePath("systemctl");
    {
        QFile script(systemctl);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\necho \"$*\" >> '" + asked.toUtf8() +
                      "'\ncase \"$*\" in *stop*) sleep 1.5 ;; esac\n"));
    }
    ASSERT_TRUE(QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::ExeOwner));
    const linux_backend::SystemdServiceManager manager(linux_backend::PosixToolRunner::shared(),
                                                       systemctl);

    ChildProcess stubborn({SERVICE_HELPER, "ignore-term"}, true);
    ASSERT_EQ(stubborn.readLine(10s), "ready");
    const auto identity = real.platform().control.identify(stubborn.pid());
    ASSERT_TRUE(identity);
    real.useVirtualClock = true;
    const Platform p = real.platform();
    const Platform platform{p.kernel, p.tools,   p.processes,  p.apps,       manager,
                            p.origin, p.control, p.appControl, p.privileged, p.clock};
    ServiceTarget service;
    service.id = stubborn.pid();
    service.kind = ServiceKind::userAgent(QStringLiteral("stand.service"));
    QObject owner;
    const ExecutorContext context{platform, {{service.id, *identity}}, &owner};

    // The main thread's loop: a 20 ms timer whose longest gap is what a user would feel.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start(20);
    sinceTick.start();
    QElapsedTimer total;
    total.start();
    QCoro::Task<> stopping = stopServices(context, {service});
    while (!stopping.isReady() && total.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The grace runs in virtual time once the request is out.
        if (real.virtualClock.sleepers() > 0) real.virtualClock.advance(2s);
    }
    ticker.stop();
    ASSERT_TRUE(stopping.isReady());
    EXPECT_GE(total.elapsed(), 1400);  // the request really took its time
    EXPECT_LT(longestGap, 500) << "the window's thread waited " << longestGap << " ms";
    EXPECT_TRUE(killedBy(stubborn.waitExit(5s), SIGKILL));
    QFile log(asked);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "--user stop --no-block -- stand.service\n");
}

// How much of the file at `path` the page cache holds, in bytes, as mincore sees it. Only
// the test's own file is measured: other processes refill the system-wide cache at will.
std::optional<uint64_t> residentBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return std::nullopt;
    const auto size = static_cast<size_t>(file.size());
    // A mapping that is never touched: mincore reports the cache without faulting pages in.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.handle(), 0);
    if (map == MAP_FAILED) return std::nullopt;
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((size + page - 1) / page);
    const bool ok = ::mincore(map, size, pages.data()) == 0;
    ::munmap(map, size);
    if (!ok) return std::nullopt;
    uint64_t resident = 0;
    for (const unsigned char p : pages) resident += (p & 1) ? page : 0;
    return resident;
}

TEST_F(RealTime, GentleRunAsRootFlushesTheCacheWithoutARemark) {
    if (::geteuid() != 0) GTEST_SKIP() << "the flush without a prompt needs root";
    // Warm the page cache with a file on disk (not tmpfs: shared memory is not dropped).
    QTemporaryDir dir(QDir::currentPath() + "/warm-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("warm");
    constexpr qint64 kFileBytes = qint64(64) << 20;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (qint64 written = 0; written < kFileBytes; written += block.size())
            ASSERT_EQ(file.write(block), block.size());
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        while (!file.read(1 << 20).isEmpty()) {
        }
    }
    const std::optional<uint64_t> warm = residentBytes(path);
    ASSERT_TRUE(warm.has_value());
    ASSERT_GT(*warm, uint64_t(kFileBytes) * 3 / 4) << "the file did not stay in the cache";

    const Platform platform = real.platform();
    Cleaner cleaner(platform);
    cleaner.start(false);
    ASSERT_TRUE(runUntilDone(cleaner));
    const std::optional<uint64_t> flushed = residentBytes(path);
    ASSERT_TRUE(flushed.has_value());
    // Nobody else reads this file, so its pages stay out once they are dropped.
    EXPECT_LT(*flushed, uint64_t(kFileBytes) / 8)
        << "of " << *warm << " bytes in the cache, " << *flushed << " stayed";
    EXPECT_FALSE(cleaner.note().has_value()) << cleaner.note().value_or(QString()).toStdString();
}

TEST_F(RealTime, GentleRunWithoutRootOrAgentSaysNobodyCouldBeAsked) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
    ChildProcess probe({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        "--", GENTLE_PROBE},
                       true);
    EXPECT_EQ(probe.readLine(40s),
              "stage=" + std::to_string(static_cast<int>(Cleaner::Stage::Done)));
    EXPECT_EQ(probe.readLine(1s),
              "note=Dateicache nicht geleert – niemand konnte nach dem Passwort gefragt werden.");
    EXPECT_TRUE(exitedWith(probe.waitExit(5s), 0));
}

// A copy of the helper below a folder anyone may write to: the run leaves the
// administrator step out, says why, and root never starts the copy.
TEST_F(RealTime, AHelperBelowAWorldWritableFolderIsRefusedWithARemark) {
    if (::geteuid() != 0) GTEST_SKIP() << "a trusted helper belongs to root";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("open/libexec")));
    const QString helper = dir.filePath("open/libexec/brisolo-helper");
    const QString ran = dir.filePath("ran");
    {
        QFile file(helper);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch '" + ran.toUtf8() + "'\n");
    }
    ASSERT_EQ(::chmod(helper.toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(dir.filePath("open").toLocal8Bit().constData(), 0777), 0);
    const linux_backend::PkexecRunner untrusted(helper.toStdString());
    real.useVirtualClock = true;
    const Platform p = real.platform();
    const Platform platform{p.kernel, p.tools,   p.processes,  p.apps,    p.services,
                            p.origin, p.control, p.appControl, untrusted, p.clock};
    Cleaner cleaner(platform);
    cleaner.start(false);
    // Virtual time for the fixed waits, real time for the runner on its pool thread.
    QElapsedTimer timer;
    timer.start();
    while (cleaner.stage() != Cleaner::Stage::Done && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        real.virtualClock.advance(50ms);
        std::this_thread::sleep_for(1ms);
    }
    real.virtualClock.advance(1s);  // the stopped ticker wakes once more and ends
    ASSERT_EQ(cleaner.stage(), Cleaner::Stage::Done);
    EXPECT_EQ(cleaner.note(),
              QStringLiteral("Dateicache nicht geleert – das Hilfsprogramm ist nicht "
                             "vertrauenswürdig."));
    EXPECT_FALSE(QFile::exists(ran));
}

}  // namespace
}  // namespace brisolo
