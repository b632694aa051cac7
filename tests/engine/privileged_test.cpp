#include "engine/privileged.h"

#include <condition_variable>
#include <csignal>
#include <mutex>

#include "engine/cleaner.h"
#include "scene.h"

namespace brisolo::testing {
namespace {

ServiceTarget rootService(int32_t id, ServiceKind kind) {
    ServiceTarget s;
    s.id = id;
    s.name = QStringLiteral("svc");
    s.kind = kind;
    s.isRoot = true;
    s.bytes = 1;
    return s;
}

ProcessIdentity identity(int32_t pid) {
    return ProcessIdentity{pid, 5000, 0};
}

TEST(PrivilegedStops, DaemonsBySafeLabelEverythingElseByRecordedIdentity) {
    const QList<ServiceTarget> services{
        rootService(700, ServiceKind::systemDaemon("com.vendor.daemon")),
        rootService(701, ServiceKind::userAgent("com.vendor.agent")),  // never by its label
        rootService(702, ServiceKind::systemDaemon("has space")),
        rootService(703, ServiceKind::loose()),  // ended before its identity was taken
        rootService(-1, ServiceKind::loose()),   // would signal every process
        rootService(0, ServiceKind::loose()),    // would signal our process group
        rootService(812, ServiceKind::loose()),
    };
    const ProcessIdentity recorded{812, 777, 0};
    const Cleaner::Identities ids{{700, identity(700)}, {701, identity(701)}, {702, identity(702)},
                                  {-1, identity(-1)},   {0, identity(0)},     {812, recorded}};
    EXPECT_EQ(
        privilegedStops(services, ids),
        (QList<AdminStop>{
            {"com.vendor.daemon", {}}, {{}, identity(701)}, {{}, identity(702)}, {{}, recorded}}));
    EXPECT_EQ(privilegedStops({}, {}), QList<AdminStop>{});
}

// Texts that would change a command if they reached one.
const std::vector<QString>& hostileLabels() {
    static const std::vector<QString> labels{
        QStringLiteral("two words"),   QStringLiteral("quo\"te"),   QStringLiteral("single'quote"),
        QStringLiteral("back\\slash"), QStringLiteral("$(reboot)"), QStringLiteral("`id`"),
        QStringLiteral("a;reboot"),    QStringLiteral("a && b"),    QStringLiteral("line\nfeed"),
        QStringLiteral("trailing\n"),  QStringLiteral("-flag"),     QStringLiteral("--help"),
        QStringLiteral("ünïcödé"),     QStringLiteral("a/../b"),    QStringLiteral(""),
        QStringLiteral("a|b"),         QStringLiteral("a>b"),
    };
    return labels;
}

TEST(HostileLabels, NeverReachTheAdministratorBatch) {
    for (const QString& label : hostileLabels()) {
        SCOPED_TRACE(label);
        const QList<ServiceTarget> services{rootService(4100, ServiceKind::systemDaemon(label)),
                                            rootService(4101, ServiceKind::userAgent(label))};
        const Cleaner::Identities ids{{4100, identity(4100)}, {4101, identity(4101)}};
        EXPECT_EQ(privilegedStops(services, ids),
                  (QList<AdminStop>{{{}, identity(4100)}, {{}, identity(4101)}}));
    }
}

class HostileServices : public Scene {};

TEST_F(HostileServices, NeverReachTheServiceManager) {
    int32_t pid = 1000;
    for (const QString& label : hostileLabels()) {
        addService(pid, QStringLiteral("/opt/vendor/agent%1").arg(pid), Kind::userAgent, label);
        ++pid;
    }
    addService(pid, QStringLiteral("/opt/vendor/fine"), Kind::userAgent,
               QStringLiteral("vendor.fine"));
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(fake.services.stopped, QStringList{QString::number(kOwnUid) + "/vendor.fine"});
    // Each hostile one got its SIGTERM by identity instead, and left.
    size_t terms = 0;
    for (const auto& s : fake.control.sent) terms += s.signal == SIGTERM ? 1 : 0;
    EXPECT_EQ(terms, hostileLabels().size());
    // No tool ran with any of them either.
    for (const FakeToolRunner::Call& call : fake.tools.calls)
        for (const QString& label : hostileLabels())
            if (!label.isEmpty()) {
                EXPECT_FALSE(call.arguments.join(' ').contains(label)) << call.path;
            }
}

class PrivilegedStep : public Scene {};

TEST_F(PrivilegedStep, TheExtremeRunPassesItsRootServicesOnceUnderOnePrompt) {
    addService(900, "/opt/vendor/user", Kind::loose, {}, false, 90000);
    addService(901, "/opt/vendor/rootd", Kind::systemDaemon, "vendor.rootd", true, 80000);
    addService(902, "/opt/vendor/rootloose", Kind::loose, {}, true, 70000);
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    ASSERT_EQ(fake.privileged.batches.size(), 1);
    EXPECT_EQ(fake.privileged.batches[0],
              (QList<AdminStop>{{"vendor.rootd", {}}, {{}, *fake.control.identify(902)}}));
}

// The prompt stays open while the main thread goes on; the run resumes once it is answered,
// and not at all once the Cleaner is gone.
class HeldRunner : public PrivilegedRunner {
public:
    AdminResult run(const QList<AdminStop>&) const override {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_answer.has_value(); });
        return {*m_answer ? AdminOutcome::done : AdminOutcome::cancelled, false, 0, {}};
    }
    void answer(bool value) {
        {
            std::lock_guard lock(m_mutex);
            m_answer = value;
        }
        m_cv.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::optional<bool> m_answer;
};

TEST_F(PrivilegedStep, EtaSitsAtZeroWhileThePromptOverrunsThenJumpsToWhatIsLeft) {
    HeldRunner held;
    const Platform p = fake.platform();
    Platform platform{p.kernel, p.tools,   p.processes,  p.apps, p.services,
                      p.origin, p.control, p.appControl, held,   p.clock};
    Cleaner c(platform);
    c.start(false);
    int etaWrites = 0;
    QObject::connect(&c, &Cleaner::etaChanged, [&] { ++etaWrites; });
    for (int i = 0; i < 50; ++i) fake.clock.advance(200ms);  // 10 s with the prompt open
    QCoreApplication::processEvents();
    EXPECT_EQ(c.stepText(), "Dateicache wird geleert");
    EXPECT_EQ(c.progress(), 0.0);
    EXPECT_EQ(etaWrites, 50);
    EXPECT_EQ(c.eta(), 0);  // 9.5 s estimated in all, 10 s passed
    held.answer(true);
    ASSERT_TRUE(drive(fake.clock, [&] { return c.eta() == 2; }));
    EXPECT_EQ(c.stepText(), "Speicher wird neu gemessen");
    EXPECT_DOUBLE_EQ(c.progress(), 7.5 / 9.5);
    ASSERT_TRUE(drive(fake.clock, [&] { return c.stage() == Cleaner::Stage::Done; }));
    EXPECT_FALSE(c.note());
}

TEST_F(PrivilegedStep, ACleanerDestroyedDuringThePromptIsNotResumed) {
    HeldRunner held;
    const Platform p = fake.platform();
    Platform platform{p.kernel, p.tools,   p.processes,  p.apps, p.services,
                      p.origin, p.control, p.appControl, held,   p.clock};
    auto c = std::make_unique<Cleaner>(platform);
    c->start(false);
    fake.clock.advance(1s);
    c.reset();
    held.answer(false);
    settle();
    EXPECT_FALSE(drive(
        fake.clock, [] { return false; }, 30s));
    EXPECT_EQ(fake.clock.sleepers(), 0u);
}

}  // namespace
}  // namespace brisolo::testing
