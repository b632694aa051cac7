#include "engine/cleaner.h"
#include "scene.h"

namespace brisolo::testing {
namespace {

const QString kGentleCancelled =
    QStringLiteral("Dateicache nicht geleert – Passwortabfrage abgebrochen.");
const QString kRootCancelled =
    QStringLiteral("Systemdienste und Dateicache übersprungen – Passwortabfrage abgebrochen.");

class Run : public Scene {
protected:
    // The example plan: 4 applications, 3 user services and 2 root services, 1.5 GiB cached.
    void stageExample() {
        setCached(3 * kGiB / 2);
        fake.appControl.shell = QStringList{"Finder", "Dock"};
        for (int i = 0; i < 4; ++i)
            addApp(700 + i, QStringLiteral("App%1").arg(i), 400000 - i * 1000);
        addService(900, "/opt/vendor/a", Kind::userAgent, "vendor.a", false, 90000);
        addService(901, "/opt/vendor/b", Kind::loose, {}, false, 80000);
        addService(902, "/opt/vendor/c", Kind::systemDaemon, "vendor.c", false, 70000);
        addService(903, "/opt/vendor/d", Kind::systemDaemon, "vendor.d", true, 60000);
        addService(904, "/opt/vendor/e", Kind::loose, {}, true, 50000);
    }
};

TEST_F(Run, ExamplePlanTicksProgressesAndEndsAtExactlyOne) {
    stageExample();
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    ASSERT_EQ(cleaner->services().size(), 5);

    std::vector<qint64> etas;
    QObject::connect(cleaner.get(), &Cleaner::etaChanged, [&] { etas.push_back(cleaner->eta()); });
    struct AtLabel {
        QString label;
        double progress;
        double secondsToDeadline;
    };
    std::vector<AtLabel> seen;
    QObject::connect(cleaner.get(), &Cleaner::stepTextChanged, [&] {
        seen.push_back(
            {cleaner->stepText(), cleaner->progress(),
             std::chrono::duration<double>(cleaner->deadline() - fake.clock.now()).count()});
    });

    const Clock::TimePoint started = fake.clock.now();
    cleaner->start(true);
    EXPECT_DOUBLE_EQ(std::chrono::duration<double>(cleaner->deadline() - started).count(), 19.05);
    ASSERT_TRUE(runToDone());

    ASSERT_FALSE(etas.empty());
    EXPECT_EQ(etas.front(), 20);
    EXPECT_EQ(etas.back(), 0);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].label, "3 Dienste werden gestoppt");
    EXPECT_DOUBLE_EQ(seen[1].progress, 2.8 / 19.05);
    EXPECT_NEAR(seen[1].secondsToDeadline, 16.25, 1e-9);
    EXPECT_EQ(cleaner->progress(), 1.0);

    // The shell restart ran killall with the platform's programs.
    const auto killall =
        std::find_if(fake.tools.calls.begin(), fake.tools.calls.end(),
                     [](const FakeToolRunner::Call& c) { return c.path == "/usr/bin/killall"; });
    ASSERT_NE(killall, fake.tools.calls.end());
    EXPECT_EQ(killall->arguments, (QStringList{"Finder", "Dock"}));

    EXPECT_FALSE(cleaner->note());
    EXPECT_TRUE(cleaner->targets().isEmpty());
    EXPECT_TRUE(cleaner->services().isEmpty());
    ASSERT_TRUE(cleaner->after());
    EXPECT_EQ(cleaner->now(), *cleaner->after());
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Done);
}

struct AdminRow {
    const char* name;
    bool extreme;
    bool rootService;
    AdminOutcome outcome;
    bool stepsRefused;
    QString note;  // empty: none
};

void PrintTo(const AdminRow& row, std::ostream* os) {
    *os << row.name;
}

// Each way the administrator step can end has its own remark; the cancel keeps its words.
class AdminStepEnd : public Run, public ::testing::WithParamInterface<AdminRow> {};

TEST_P(AdminStepEnd, EndsInDoneWithItsRemark) {
    const AdminRow& row = GetParam();
    addService(903, "/opt/vendor/d", Kind::systemDaemon, "vendor.d", row.rootService);
    fake.privileged.outcome = row.outcome;
    fake.privileged.stepsRefused = row.stepsRefused;
    makeCleaner();
    if (row.extreme) cleaner->prepareExtreme();
    settle();
    const int reads = fake.kernel.reads;
    row.extreme ? cleaner->start(true) : cleaner->start(false);
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(cleaner->note(),
              row.note.isEmpty() ? std::nullopt : std::optional<QString>(row.note));
    EXPECT_EQ(fake.privileged.batches.size(), 1);  // one prompt per run
    EXPECT_EQ(fake.kernel.reads - reads, 2);       // before and after
    EXPECT_EQ(cleaner->progress(), 1.0);
}

const QString kNobody = QStringLiteral("niemand konnte nach dem Passwort gefragt werden.");

INSTANTIATE_TEST_SUITE_P(
    Rows, AdminStepEnd,
    ::testing::Values(
        AdminRow{"Gentle", false, true, AdminOutcome::cancelled, false, kGentleCancelled},
        AdminRow{"ExtremeWithoutRootServices", true, false, AdminOutcome::cancelled, false,
                 kGentleCancelled},
        AdminRow{"ExtremeWithRootServices", true, true, AdminOutcome::cancelled, false,
                 kRootCancelled},
        AdminRow{"GentleNoAgent", false, false, AdminOutcome::noAgent, false,
                 "Dateicache nicht geleert – " + kNobody},
        AdminRow{"ExtremeNoAgent", true, true, AdminOutcome::noAgent, false,
                 "Systemdienste und Dateicache übersprungen – " + kNobody},
        AdminRow{"NotAuthorized", false, false, AdminOutcome::notAuthorized, false,
                 "Dateicache nicht geleert – keine Berechtigung als Administrator."},
        AdminRow{"BatchRefused", true, true, AdminOutcome::batchRefused, false,
                 "Systemdienste und Dateicache übersprungen – vom Hilfsprogramm abgelehnt."},
        AdminRow{"HelperUntrusted", true, true, AdminOutcome::untrusted, false,
                 "Systemdienste und Dateicache übersprungen – das Hilfsprogramm ist nicht "
                 "vertrauenswürdig."},
        AdminRow{"FlushFailedAfterTheServices", true, true, AdminOutcome::flushFailed, false,
                 "Dateicache nicht geleert – das Leeren ist fehlgeschlagen."},
        AdminRow{"StepRefused", true, true, AdminOutcome::done, true,
                 "Nicht alle Systemdienste beendet – ein Schritt vom Hilfsprogramm abgelehnt."},
        AdminRow{"StepRefusedAndFlushFailed", true, true, AdminOutcome::flushFailed, true,
                 "Dateicache nicht geleert – das Leeren ist fehlgeschlagen.\n"
                 "Nicht alle Systemdienste beendet – ein Schritt vom Hilfsprogramm abgelehnt."},
        AdminRow{"Failed", false, false, AdminOutcome::failed, false,
                 "Dateicache nicht geleert – Administratorschritt fehlgeschlagen."},
        AdminRow{"Done", true, true, AdminOutcome::done, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Run, GentleRunFlushesOnlyAndLeavesNoteAbsent) {
    addApp(700, "Editor");
    addService(900, "/opt/vendor/a", Kind::loose);
    makeCleaner();
    cleaner->prepareExtreme();  // left over from a cancelled sheet
    settle();
    cleaner->cancelConfirmation();
    cleaner->start(false);
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(fake.privileged.batches, QList<QList<AdminStop>>{{}});  // the flush alone
    EXPECT_TRUE(fake.appControl.terminated.isEmpty());
    EXPECT_TRUE(fake.control.sent.empty());
    EXPECT_EQ(cleaner->note(), std::nullopt);
    EXPECT_EQ(psRuns(), 1);  // the sheet's scan only: no watchdog scan
}

TEST_F(Run, NoWatchdogScanWithoutSelectedServices) {
    addApp(700, "Editor");
    addService(900, "/opt/vendor/a", Kind::loose);
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    keepOnly({0}, {});
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(psRuns(), 1);
}

TEST_F(Run, ReturningServicesAreNamedOnceAndSorted) {
    addService(900, "/opt/zeta/helper", Kind::loose, {}, false, 90000).respawns = true;
    addService(901, "/opt/vendor/alpha", Kind::loose, {}, false, 80000).respawns = true;
    addService(902, "/opt/other/helper", Kind::loose, {}, false, 70000).respawns = true;
    addService(903, "/opt/vendor/quiet", Kind::loose, {}, false, 60000);
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(psRuns(), 2);
    EXPECT_EQ(cleaner->note(),
              std::optional<QString>("Sofort neu gestartet (hat einen Watchdog): alpha, helper"));
}

// The root service stays because the prompt was cancelled; it is not a watchdog's doing.
TEST_F(Run, RemarksStandInTheOrderTheyArose) {
    addApp(700, "Stubborn");
    fake.appControl.stubborn << 700;
    addService(900, "/opt/vendor/back", Kind::loose, {}, false).respawns = true;
    addService(901, "/opt/vendor/root", Kind::loose, {}, true);
    fake.privileged.outcome = AdminOutcome::cancelled;
    makeCleaner();
    cleaner->prepareExtreme();
    settle();
    cleaner->start(true);
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(cleaner->note(),
              std::optional<QString>("Hart beendet: Stubborn\n" + kRootCancelled +
                                     "\nSofort neu gestartet (hat einen Watchdog): back"));
}

}  // namespace
}  // namespace brisolo::testing
