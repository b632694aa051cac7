#include "platform/linux/linuxprocesscontrol.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <thread>

#include "platform/linux/linuxprocessinfo.h"
#include "support/childprocess.h"
#include "support/privatexserver.h"
#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using namespace std::chrono_literals;
using brisolo::testing::ChildProcess;
using brisolo::testing::killedBy;
using brisolo::testing::waitFor;

const std::vector<std::string> kSleeper = {"/bin/sleep", "30"};

// A live child and the identity recorded for it.
class LiveChild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(child.started());
        const auto found = control.identify(child.pid());
        ASSERT_TRUE(found.has_value());
        identity = *found;
    }
    LinuxProcessControl control;
    ChildProcess child{kSleeper};
    ProcessIdentity identity;
};

TEST_F(LiveChild, IdentityIsStableAndOurs) {
    EXPECT_EQ(identity.pid, child.pid());
    EXPECT_EQ(identity.uid, ::geteuid());
    EXPECT_EQ(control.identify(child.pid()), identity);

    // Start times are ticks since boot: ours precedes our child's and both lie in the past.
    const auto self = control.identify(::getpid());
    ASSERT_TRUE(self.has_value());
    EXPECT_LE(self->startTime, identity.startTime);
    double uptime = 0;
    QFile file("/proc/uptime");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    uptime = file.readAll().split(' ').value(0).toDouble();
    EXPECT_LE(identity.startTime, static_cast<uint64_t>((uptime + 1) * ::sysconf(_SC_CLK_TCK)));
}

TEST_F(LiveChild, ProbeAndSignalReachTheSameProcess) {
    EXPECT_TRUE(control.signal(identity, 0));
    EXPECT_TRUE(child.alive());
    EXPECT_TRUE(control.signal(identity, SIGTERM));
    EXPECT_TRUE(killedBy(child.waitExit(5s), SIGTERM));
}

TEST_F(LiveChild, AnotherIdentityUnderThePidGetsNothing) {
    struct Case {
        const char* name;
        ProcessIdentity identity;
    };
    const Case cases[] = {
        {"laterStart", {identity.pid, identity.startTime + 1, identity.uid}},
        {"earlierStart", {identity.pid, identity.startTime - 1, identity.uid}},
        {"otherUid", {identity.pid, identity.startTime, identity.uid + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(control.signal(c.identity, 0));
        EXPECT_FALSE(control.signal(c.identity, SIGTERM));
        EXPECT_FALSE(control.signal(c.identity, SIGKILL));
    }
    EXPECT_FALSE(child.waitExit(100ms).has_value()) << "the child was signalled";
}

TEST_F(LiveChild, ZombieAndReapedChildAreAbsent) {
    ASSERT_TRUE(control.signal(identity, SIGKILL));
    ASSERT_TRUE(child.waitUntilZombie(5s));
    EXPECT_FALSE(control.identify(child.pid()).has_value()) << "zombie";
    EXPECT_FALSE(control.signal(identity, 0)) << "zombie";
    ASSERT_TRUE(child.waitExit(1s).has_value());
    EXPECT_FALSE(control.identify(child.pid()).has_value()) << "reaped";
    EXPECT_FALSE(control.signal(identity, 0)) << "reaped";
}

// The table read straight from /proc tells the same as ps and as identify: who the child
// is, its parent, owner and size; a zombie is listed but marked as ended.
TEST_F(LiveChild, TheKernelsTableAgreesWithPsAndWithTheIdentity) {
    const LinuxProcessInfo info;
    const auto find = [&](const std::vector<ProcessSample>& table) -> const ProcessSample* {
        for (const ProcessSample& s : table)
            if (s.pid == child.pid()) return &s;
        return nullptr;
    };
    std::optional<std::vector<ProcessSample>> table;
    const ProcessSample* row = nullptr;
    double psKiB = 0;
    // ps prints the resident size in KiB. A sleeper that has only just started may still be
    // faulting its pages in between the two readings: read both again until it has settled.
    for (int attempt = 0; attempt < 50; ++attempt) {
        table = info.processTable();
        ASSERT_TRUE(table.has_value());
        row = find(*table);
        ASSERT_NE(row, nullptr);
        ChildProcess ps({"/bin/ps", "-o", "rss=", "-p", std::to_string(child.pid())}, true);
        const std::optional<std::string> line = ps.readLine(5s);
        ASSERT_TRUE(line.has_value());
        psKiB = std::stod(*line);
        if (std::abs(static_cast<double>(row->rss) / 1024 - psKiB) <= 256) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(row->ppid, ::getpid());
    EXPECT_EQ(row->uid, ::geteuid());
    EXPECT_EQ(row->startTime, identity.startTime);
    EXPECT_FALSE(row->ended);
    EXPECT_NEAR(static_cast<double>(row->rss) / 1024, psKiB, 256);
    EXPECT_GT(table->size(), 2u);

    ASSERT_TRUE(control.signal(identity, SIGKILL));
    ASSERT_TRUE(child.waitUntilZombie(5s));
    table = info.processTable();
    ASSERT_TRUE(table.has_value());
    row = find(*table);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->ended);
}

// After a table, each executable is read once until the next table: the scans of one table
// see the same moment.
TEST(LinuxProcessInfo, ExecutablesAreKeptFromOneTableToTheNext) {
    const LinuxProcessInfo info;
    ChildProcess first({"/bin/sleep", "30"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitFor([&] { return info.executablePath(first.pid()) == "/usr/bin/sleep"; }));
    // Without a table nothing is kept: a dead pid has no executable.
    const pid_t pid = first.pid();
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(first.waitExit(5s).has_value());
    EXPECT_FALSE(info.executablePath(pid).has_value());

    ChildProcess second({"/bin/sleep", "30"});
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(info.processTable().has_value());
    const std::optional<QByteArray> seen = info.executablePath(second.pid());
    ASSERT_TRUE(seen.has_value());
    ::kill(second.pid(), SIGKILL);
    ASSERT_TRUE(second.waitExit(5s).has_value());
    EXPECT_EQ(info.executablePath(second.pid()), seen) << "kept until the next table";
    ASSERT_TRUE(info.processTable().has_value());
    EXPECT_FALSE(info.executablePath(second.pid()).has_value()) << "read again after it";
}

TEST(LinuxProcessControl, PidsThatAreNoProcess) {
    LinuxProcessControl control;
    for (const int32_t pid : {0, -1, -812, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(control.identify(pid).has_value());
        EXPECT_FALSE(control.signal({pid, 0, 0}, 0));
    }
}

TEST(LinuxProcessControl, EffectiveUidOfAChildThatChangedIt) {
    // Real uid root, effective uid nobody: the effective one decides what we may signal.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to change uids";
    ChildProcess child({"/usr/bin/setpriv", "--ruid=0", "--euid=65534", "--", "/bin/sleep", "30"},
                       true);
    ASSERT_TRUE(child.started());
    LinuxProcessControl control;
    std::optional<ProcessIdentity> identity;
    // setpriv execs sleep once the uids are set; wait for the exec.
    for (int i = 0; i < 500 && !(identity && identity->uid == 65534); ++i) {
        std::this_thread::sleep_for(2ms);
        identity = control.identify(child.pid());
    }
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->uid, 65534u);
}

TEST(LinuxProcessControl, HostileCommandNames) {
    // The kernel's command name is the executable's file name: run sleep under names that
    // imitate the stat syntax.
    brisolo::testing::TempDir dir;
    for (const char* name : {") ) (", "a) Z 1 2 3", "x\n) R 9", "(", "sp ace"}) {
        SCOPED_TRACE(name);
        const QString link = dir.filePath(QString::number(qHash(QByteArray(name))));
        QDir().mkpath(link);
        const std::string path = (link + "/").toStdString() + name;
        ASSERT_EQ(::symlink("/bin/sleep", path.c_str()), 0);
        ChildProcess child({path, "30"});
        ASSERT_TRUE(child.started());
        LinuxProcessControl control;
        const auto identity = control.identify(child.pid());
        ASSERT_TRUE(identity.has_value());
        EXPECT_TRUE(control.signal(*identity, SIGTERM));
        EXPECT_TRUE(killedBy(child.waitExit(5s), SIGTERM));
    }
}

}  // namespace
}  // namespace brisolo::linux_backend
