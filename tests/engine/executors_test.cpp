#include "engine/executors.h"

#include <condition_variable>
#include <csignal>
#include <mutex>

#include "engine/cleaner.h"
#include "scene.h"

namespace brisolo::testing {
namespace {

double secondsSince(const FakeClock& clock, Clock::TimePoint t0) {
    return std::chrono::duration<double>(clock.now() - t0).count();
}

class Executors : public Scene {
protected:
    // Runs an extreme cleaning of everything staged; returns the virtual seconds it took.
    void runAll() {
        makeCleaner();
        cleaner->prepareExtreme();
        settle();
        cleaner->start(true);
        ASSERT_TRUE(runToDone());
    }

    std::vector<std::pair<int32_t, int>> signalsSent() const {
        std::vector<std::pair<int32_t, int>> list;
        for (const auto& s : fake.control.sent) list.emplace_back(s.process.pid, s.signal);
        return list;
    }
};

TEST_F(Executors, AppsThatQuitAtOnceTakeOnePoll) {
    addApp(700, "A");
    addApp(701, "B", 90000);
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    const auto t0 = fake.clock.now();
    double quitEnded = -1;
    QObject::connect(cleaner.get(), &Cleaner::progressChanged, [&] {
        if (quitEnded < 0 && cleaner->progress() > 0) quitEnded = secondsSince(fake.clock, t0);
    });
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(fake.appControl.terminated, (QList<int32_t>{700, 701}));
    EXPECT_TRUE(fake.appControl.forced.isEmpty());
    EXPECT_DOUBLE_EQ(quitEnded, 0.25);
    EXPECT_FALSE(cleaner->note());
}

TEST_F(Executors, StubbornAppsAreForcedAfterTheThirtySecondPoll) {
    addApp(700, "Alpha", 300000);
    addApp(701, "Polite", 200000);
    addApp(702, "Beta", 100000);
    fake.appControl.stubborn << 700 << 702;
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    const auto t0 = fake.clock.now();
    double forcedAt = -1;
    QObject::connect(cleaner.get(), &Cleaner::progressChanged, [&] {
        if (forcedAt < 0 && cleaner->progress() > 0) forcedAt = secondsSince(fake.clock, t0);
    });
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(fake.appControl.forced, (QList<int32_t>{700, 702}));
    EXPECT_DOUBLE_EQ(forcedAt, 8.0);
    EXPECT_EQ(cleaner->note(), std::optional<QString>("Hart beendet: Alpha, Beta"));
}

struct LateQuitRow {
    const char* name;
    int answersLeft;  // isRunning says "still running" this often: once per poll, then at the
                      // collection
    bool forced;
};

void PrintTo(const LateQuitRow& row, std::ostream* os) {
    *os << row.name;
}

class LateQuit : public Executors, public ::testing::WithParamInterface<LateQuitRow> {};

TEST_P(LateQuit, OnlyWhatStillRunsAtTheCollectionIsForced) {
    addApp(700, "Slow");
    fake.appControl.quitsAfterChecks[700] = GetParam().answersLeft;
    runAll();
    EXPECT_EQ(fake.appControl.forced.size(), GetParam().forced ? 1 : 0);
    EXPECT_EQ(cleaner->note().has_value(), GetParam().forced);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LateQuit,
    ::testing::Values(
        LateQuitRow{.name = "QuitsBeforeTheLastPoll", .answersLeft = 31, .forced = false},
        LateQuitRow{
            .name = "QuitsBetweenTheLastPollAndTheCollection", .answersLeft = 32, .forced = false},
        LateQuitRow{.name = "StillRunsAtTheCollection", .answersLeft = 33, .forced = true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Executors, ServicesGetTheirStopThenSigkillAfterTwoSecondsIfTheySurvive) {
    addService(900, "/opt/vendor/agent", Kind::userAgent, "vendor.agent", false, 90000);
    addService(901, "/opt/vendor/spaced", Kind::userAgent, "vendor agent", false, 80000);
    addService(902, "/opt/vendor/daemon", Kind::systemDaemon, "vendor.daemon", false, 70000);
    addService(903, "/opt/vendor/stubborn", Kind::loose, {}, false, 60000);
    fake.control.ignoresTerm << 903;
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    const auto t0 = fake.clock.now();
    std::vector<double> sentAt;
    cleaner->start(true);
    size_t seen = 0;
    ASSERT_TRUE(drive(fake.clock, [&] {
        for (; seen < fake.control.sent.size(); ++seen)
            sentAt.push_back(secondsSince(fake.clock, t0));
        return cleaner->stage() == Cleaner::Stage::Done;
    }));

    EXPECT_EQ(fake.services.stopped, QStringList{QString::number(kOwnUid) + "/vendor.agent"});
    // The agent stopped by label and the two that left on SIGTERM get no SIGKILL.
    const std::vector<std::pair<int32_t, int>> expected{
        {901, SIGTERM}, {902, SIGTERM}, {903, SIGTERM}, {903, SIGKILL}};
    EXPECT_EQ(signalsSent(), expected);
    ASSERT_EQ(sentAt.size(), 4u);
    EXPECT_DOUBLE_EQ(sentAt[0], 0.0);
    EXPECT_DOUBLE_EQ(sentAt[3], 2.0);
}

TEST_F(Executors, AnAgentStoppedByLabelThatStaysGetsSigkill) {
    addService(900, "/opt/vendor/agent", Kind::userAgent, "vendor.agent");
    fake.services.onStop = nullptr;
    runAll();
    EXPECT_EQ(fake.services.stopped, QStringList{QString::number(kOwnUid) + "/vendor.agent"});
    const std::vector<std::pair<int32_t, int>> expected{{900, SIGKILL}};
    EXPECT_EQ(signalsSent(), expected);
}

TEST_F(Executors, UnitsThatEndedFailedOrStillRunAreNamed) {
    addService(900, "/opt/vendor/clean", Kind::userAgent, "clean.service", false, 90000);
    addService(901, "/opt/vendor/timeout", Kind::userAgent, "timeout.service", false, 80000);
    addService(902, "/opt/vendor/stays", Kind::userAgent, "stays.service", false, 70000);
    addService(903, "/opt/vendor/rootd", Kind::systemDaemon, "rootd.service", true, 60000);
    fake.services.userStates = {{"clean.service", {"inactive", "success"}},
                                {"timeout.service", {"failed", "timeout"}},
                                {"stays.service", {"deactivating", "success"}}};
    fake.services.systemStates = {{"rootd.service", {"failed", "signal"}}};
    runAll();
    EXPECT_EQ(cleaner->note(),
              std::optional<QString>("Mit Fehler beendet: rootd.service, timeout.service\n"
                                     "Läuft noch: stays.service"));
}

// The stop request is a tool run: it goes to a pool thread, and the window's thread goes on
// ticking while it hangs.
class HeldStop : public FakeServiceManager {
public:
    void stopUserJob(uint32_t uid, const QString& label) const override {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_released; });
        FakeServiceManager::stopUserJob(uid, label);
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_released = false;
};

TEST_F(Executors, AHangingStopRequestNeverHoldsUpTheWindow) {
    addService(900, "/opt/vendor/agent", Kind::userAgent, "vendor.agent", false, 90000);
    HeldStop held;
    held.jobMap = fake.services.jobMap;
    const Platform p = fake.platform();
    const Platform platform{p.kernel, p.tools,   p.processes,  p.apps,       held,
                            p.origin, p.control, p.appControl, p.privileged, p.clock};
    Cleaner c(platform);
    c.prepareExtreme();
    settle();
    ASSERT_EQ(c.services().size(), 1);
    c.start(true);
    int etaWrites = 0;
    QObject::connect(&c, &Cleaner::etaChanged, [&] { ++etaWrites; });
    for (int i = 0; i < 25; ++i) {  // 5 s of ticks with the request out
        fake.clock.advance(200ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(etaWrites, 25);
    EXPECT_EQ(c.stage(), Cleaner::Stage::Running);
    EXPECT_EQ(c.stepText(), "1 Dienste werden gestoppt");
    held.release();
    ASSERT_TRUE(drive(fake.clock, [&] { return c.stage() == Cleaner::Stage::Done; }));
    EXPECT_EQ(held.stopped, QStringList{QString::number(kOwnUid) + "/vendor.agent"});
}

// A pid recorded when the sheet opened that now names another process is never signalled.
TEST_F(Executors, ReusedPidsAreLeftAloneWithoutRemark) {
    addApp(700, "Stubborn", 300000);
    fake.appControl.stubborn << 700;
    addService(900, "/opt/vendor/loose", Kind::loose, {}, false, 90000);
    addService(901, "/opt/vendor/spaced", Kind::userAgent, "bad label", false, 80000);
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    fake.control.reuse(700);
    fake.control.reuse(900);
    fake.control.reuse(901);
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    EXPECT_TRUE(fake.appControl.terminated.isEmpty());
    EXPECT_TRUE(fake.appControl.forced.isEmpty());
    EXPECT_TRUE(fake.control.sent.empty());
    EXPECT_TRUE(fake.services.stopped.isEmpty());
    // The new owners of the pids run the same paths, so the watchdog may name them; what
    // matters is that no forced quit is claimed.
    EXPECT_FALSE(cleaner->note() && cleaner->note()->contains("Hart beendet"));
}

// Where the kernel's table is read directly, the pins are that reading's: a pid whose
// process was replaced right after the table (before any later look) is never signalled,
// and a zombie in the table is no target to pin.
TEST_F(Executors, PinsComeFromTheKernelsTableWhereThePlatformReadsOne) {
    addApp(700, "Replaced", 300000);
    addService(900, "/opt/vendor/replaced", Kind::loose, {}, false, 90000);
    addService(901, "/opt/vendor/kept", Kind::loose, {}, false, 80000);
    addService(902, "/opt/vendor/zombie", Kind::loose, {}, false, 70000);
    std::vector<ProcessSample> table;
    for (const Proc& p : procs) {
        const ProcessIdentity seen = fake.control.running.value(p.pid);
        table.push_back({p.pid, 1, p.rssKiB * 1024, p.uid, seen.startTime, p.pid == 902});
    }
    fake.processes.table = table;
    fake.tools.programs.erase(QStringLiteral("/bin/ps"));  // not asked
    fake.control.reuse(700);
    fake.control.reuse(900);
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    ASSERT_EQ(cleaner->stage(), Cleaner::Stage::Confirming);
    ASSERT_EQ(cleaner->targets().size(), 1);
    ASSERT_EQ(cleaner->services().size(), 3);
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    EXPECT_TRUE(fake.appControl.terminated.isEmpty());
    ASSERT_EQ(fake.control.sent.size(), 1u);
    EXPECT_EQ(fake.control.sent[0].process.pid, 901);
    EXPECT_EQ(fake.control.sent[0].signal, SIGTERM);
}

TEST_F(Executors, ProcessesWhoseIdentityCouldNotBeTakenAreSkipped) {
    addApp(700, "Vanished");
    fake.control.running.remove(700);  // still in the registry, its process gone
    addService(900, "/opt/vendor/ghost", Kind::loose).ghost = true;
    fake.control.running.remove(900);
    addService(901, "/opt/vendor/owner", Kind::loose);
    fake.control.running[901].uid = 0;  // another process took the pid between ps and the check
    runAll();
    EXPECT_TRUE(fake.appControl.terminated.isEmpty());
    EXPECT_TRUE(fake.control.sent.empty());
    EXPECT_FALSE(cleaner->note() && cleaner->note()->contains("Hart beendet"));
}

TEST_F(Executors, TheShellIsRestartedOnlyWhereThePlatformHasOne) {
    for (const QStringList& shell : {QStringList{}, QStringList{"Finder", "Dock"}}) {
        SCOPED_TRACE(shell.join(","));
        fake.appControl.shell = shell;
        fake.tools.calls.clear();
        runAll();
        const bool ran =
            std::any_of(fake.tools.calls.begin(), fake.tools.calls.end(),
                        [](const FakeToolRunner::Call& c) { return c.path == "/usr/bin/killall"; });
        EXPECT_EQ(ran, !shell.isEmpty());
    }
}

// Without the owner the services may be gone: after its wait an executor touches nothing.
TEST_F(Executors, AnExecutorWhoseOwnerIsGoneEndsAfterItsWaitAndTouchesNothing) {
    addApp(700, "Stubborn");
    fake.appControl.stubborn << 700;
    addService(900, "/opt/vendor/stubborn", Kind::loose);
    fake.control.ignoresTerm << 900;
    const Identities identities{{700, fake.control.running[700]}, {900, fake.control.running[900]}};
    AppTarget app;
    app.id = 700;
    app.name = QStringLiteral("Stubborn");
    ServiceTarget service;
    service.id = 900;
    service.kind = ServiceKind::loose();

    auto owner = std::make_unique<QObject>();
    const ExecutorContext context{fake.platform(), identities, owner.get()};
    QCoro::Task<QStringList> quitting = quitApps(context, {app});
    QCoro::Task<> stopping = stopServices(context, {service});
    EXPECT_EQ(fake.appControl.terminated, QList<int32_t>{700});
    ASSERT_EQ(fake.control.sent.size(), 1u);
    const int checks = fake.appControl.checks;
    const int probes = fake.control.probes;

    owner.reset();
    fake.clock.advance(60s);
    EXPECT_EQ(fake.clock.sleepers(), 0u);
    EXPECT_EQ(fake.appControl.checks, checks);
    EXPECT_TRUE(fake.appControl.forced.isEmpty());
    EXPECT_EQ(fake.control.probes, probes);
    EXPECT_EQ(fake.control.sent.size(), 1u);
}

}  // namespace
}  // namespace brisolo::testing
