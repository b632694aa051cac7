#include "engine/cleaner.h"

#include <QMetaProperty>

#include "scene.h"

namespace brisolo::testing {
namespace {

// Records the order in which the published fields announce their writes.
struct WriteLog {
    explicit WriteLog(Cleaner& c) {
        QObject::connect(&c, &Cleaner::nowChanged, [this] { writes << "now"; });
        QObject::connect(&c, &Cleaner::stageChanged, [this] { writes << "stage"; });
        QObject::connect(&c, &Cleaner::stepTextChanged, [this] { writes << "stepText"; });
        QObject::connect(&c, &Cleaner::progressChanged, [this] { writes << "progress"; });
        QObject::connect(&c, &Cleaner::etaChanged, [this] { writes << "eta"; });
        QObject::connect(&c, &Cleaner::targetsChanged, [this] { writes << "targets"; });
        QObject::connect(&c, &Cleaner::servicesChanged, [this] { writes << "services"; });
        QObject::connect(&c, &Cleaner::beforeChanged, [this] { writes << "before"; });
        QObject::connect(&c, &Cleaner::afterChanged, [this] { writes << "after"; });
        QObject::connect(&c, &Cleaner::noteChanged, [this] { writes << "note"; });
    }
    QStringList writes;
};

class CleanerModel : public Scene {
protected:
    CleanerModel() {
        addApp(700, "Editor", 300000);
        addApp(701, "Browser", 200000);
        addService(900, "/opt/vendor/syncd", Kind::userAgent, "vendor.syncd");
        addService(901, "/opt/vendor/helper", Kind::loose, {}, true, 40000);
        makeCleaner();
    }
};

TEST_F(CleanerModel, EveryPublishedPropertyNotifies) {
    const QMetaObject* meta = cleaner->metaObject();
    QStringList names;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        names << property.name();
        EXPECT_TRUE(property.hasNotifySignal()) << property.name();
    }
    EXPECT_EQ(names, (QStringList{"now", "stage", "stepText", "progress", "eta", "targets",
                                  "services", "before", "after", "note"}));
}

TEST_F(CleanerModel, ConstructionTakesOneReading) {
    EXPECT_EQ(fake.kernel.reads, 1);
    EXPECT_EQ(cleaner->now().total, 16 * kGiB);
    EXPECT_EQ(cleaner->now().cached, kGiB);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
    EXPECT_FALSE(cleaner->before() || cleaner->after() || cleaner->note());
    EXPECT_EQ(cleaner->deadline(), fake.clock.now());
}

TEST_F(CleanerModel, EqualWritesNotifyAndOneElementIsOneWrite) {
    WriteLog log(*cleaner);
    cleaner->refresh();
    cleaner->refresh();  // the same reading again
    EXPECT_EQ(log.writes, (QStringList{"now", "now"}));

    cleaner->prepareExtreme();
    settle();
    log.writes.clear();
    cleaner->setTargetSelected(0, true);  // already selected
    cleaner->setServiceSelected(1, false);
    cleaner->setTargetSelected(2, false);  // no such element
    cleaner->setServiceSelected(-1, false);
    EXPECT_EQ(log.writes, (QStringList{"targets", "services"}));
    EXPECT_TRUE(cleaner->services()[0].selected);
    EXPECT_FALSE(cleaner->services()[1].selected);
}

TEST_F(CleanerModel, RefreshReadsMemoryOnlyWhileIdle) {
    struct Row {
        const char* name;
        std::function<void(Cleaner&)> enter;
        bool reads;
    };
    const std::vector<Row> rows{
        {"idle", [](Cleaner&) {}, true},
        {"confirming",
         [](Cleaner& c) {
             c.prepareExtreme();
             settle();
         },
         false},
        {"running", [](Cleaner& c) { c.start(false); }, false},
        {"done",
         [this](Cleaner& c) {
             c.start(false);
             runToDone();
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeCleaner();
        row.enter(*cleaner);
        const MemSnapshot shown = cleaner->now();
        const int reads = fake.kernel.reads;
        fake.kernel.reading.pages->wired += 1;
        cleaner->refresh();
        EXPECT_EQ(fake.kernel.reads - reads, row.reads ? 1 : 0);
        EXPECT_EQ(cleaner->now() == shown, !row.reads);
    }
}

TEST_F(CleanerModel, PrepareExtremeScansOneTableAndAsksForConfirmation) {
    WriteLog log(*cleaner);
    cleaner->prepareExtreme();
    settle();
    EXPECT_EQ(log.writes, (QStringList{"targets", "services", "stage"}));
    EXPECT_EQ(psRuns(), 1);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Confirming);
    ASSERT_EQ(cleaner->targets().size(), 2);
    EXPECT_EQ(cleaner->targets()[0].name, "Editor");
    ASSERT_EQ(cleaner->services().size(), 2);
    EXPECT_EQ(cleaner->services()[0].kind, ServiceKind::userAgent("vendor.syncd"));
    EXPECT_TRUE(cleaner->services()[1].isRoot);

    // A second scan replaces the lists and selects everything again.
    cleaner->setTargetSelected(0, false);
    cleaner->prepareExtreme();
    settle();
    EXPECT_TRUE(cleaner->targets()[0].selected);
}

TEST_F(CleanerModel, TheScanRunsAwayFromTheCallerAndADoubleClickScansOnce) {
    cleaner->prepareExtreme();
    cleaner->prepareExtreme();
    EXPECT_TRUE(cleaner->preparing());
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);  // the tools are still out
    settle();
    EXPECT_FALSE(cleaner->preparing());
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Confirming);
    EXPECT_EQ(psRuns(), 1);
}

TEST_F(CleanerModel, AScanOvertakenByARunOpensNoSheet) {
    cleaner->prepareExtreme();
    cleaner->start(false);  // "Normal" clicked while the scan was out
    ASSERT_TRUE(runToDone());
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Done);
    EXPECT_TRUE(cleaner->targets().isEmpty());
}

TEST_F(CleanerModel, HasSelection) {
    EXPECT_FALSE(cleaner->hasSelection());  // both lists empty
    cleaner->prepareExtreme();
    settle();
    EXPECT_TRUE(cleaner->hasSelection());
    keepOnly({}, {});
    EXPECT_FALSE(cleaner->hasSelection());
    keepOnly({}, {1});
    EXPECT_TRUE(cleaner->hasSelection());
    keepOnly({1}, {});
    EXPECT_TRUE(cleaner->hasSelection());
}

TEST_F(CleanerModel, StartWritesInOrderAndLeavesTheRestAlone) {
    cleaner->prepareExtreme();
    settle();
    keepOnly({}, {});
    WriteLog log(*cleaner);
    cleaner->start(true);
    // note, before, stage, progress; then the ticker's first eta and the run's first label,
    // both taken at once because the tasks start eagerly. The fake administrator step may
    // already be back from its pool thread, and the run then goes on before start returns.
    EXPECT_EQ(log.writes.mid(0, 6),
              (QStringList{"note", "before", "stage", "progress", "eta", "stepText"}));
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Running);
    EXPECT_EQ(cleaner->targets().size(), 2);
    EXPECT_FALSE(cleaner->after());
}

struct SecondStartRow {
    const char* name;
    bool finishFirst;  // the first run has ended before the second start
};

void PrintTo(const SecondStartRow& row, std::ostream* os) {
    *os << row.name;
}

class SecondStart : public CleanerModel, public ::testing::WithParamInterface<SecondStartRow> {};

// A double click or a repeated Return must not start a second run on the same model.
TEST_P(SecondStart, ChangesNothingAndStartsNothing) {
    cleaner->prepareExtreme();
    settle();
    cleaner->start(true);
    if (GetParam().finishFirst) {
        ASSERT_TRUE(runToDone());
    }
    const auto stage = cleaner->stage();
    const int reads = fake.kernel.reads;
    const size_t sleepers = fake.clock.sleepers();
    WriteLog log(*cleaner);

    cleaner->start(true);
    cleaner->start(false);
    EXPECT_TRUE(log.writes.isEmpty()) << log.writes.join(",").toStdString();
    EXPECT_EQ(cleaner->stage(), stage);
    EXPECT_EQ(fake.kernel.reads, reads);
    EXPECT_EQ(fake.clock.sleepers(), sleepers);

    ASSERT_TRUE(runToDone());
    EXPECT_EQ(fake.appControl.terminated, (QList<int32_t>{700, 701}));
    EXPECT_EQ(fake.services.stopped, QStringList{QString::number(kOwnUid) + "/vendor.syncd"});
    EXPECT_EQ(fake.privileged.batches.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Stages, SecondStart,
                         ::testing::Values(SecondStartRow{.name = "running", .finishFirst = false},
                                           SecondStartRow{.name = "done", .finishFirst = true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CleanerModel, ResetWritesInOrderAndKeepsTheLastProgress) {
    cleaner->start(false);
    ASSERT_TRUE(runToDone());
    WriteLog log(*cleaner);
    const int reads = fake.kernel.reads;
    cleaner->reset();
    EXPECT_EQ(log.writes,
              (QStringList{"stage", "before", "after", "note", "targets", "services", "now"}));
    EXPECT_EQ(fake.kernel.reads - reads, 1);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
    EXPECT_FALSE(cleaner->before() || cleaner->after() || cleaner->note());
    EXPECT_EQ(cleaner->progress(), 1.0);
    EXPECT_EQ(cleaner->stepText(), "Speicher wird neu gemessen");
}

TEST_F(CleanerModel, TheSheetReturnsToIdleOnCancelAlwaysOnDismissalOnlyFromConfirming) {
    struct Row {
        const char* name;
        std::function<void(Cleaner&)> enter;
        Cleaner::Stage afterDismissal;
    };
    const std::vector<Row> rows{
        {"idle", [](Cleaner&) {}, Cleaner::Stage::Idle},
        {"confirming",
         [](Cleaner& c) {
             c.prepareExtreme();
             settle();
         },
         Cleaner::Stage::Idle},
        {"running",
         [](Cleaner& c) {
             c.prepareExtreme();
             settle();
             c.start(true);
         },
         Cleaner::Stage::Running},
        {"done",
         [this](Cleaner& c) {
             c.start(false);
             runToDone();
         },
         Cleaner::Stage::Done},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeCleaner();
        row.enter(*cleaner);
        const auto stage = cleaner->stage();
        WriteLog log(*cleaner);
        cleaner->dismissConfirmation();
        EXPECT_EQ(cleaner->stage(), row.afterDismissal);
        EXPECT_EQ(log.writes.size(), stage == Cleaner::Stage::Confirming ? 1 : 0);

        log.writes.clear();
        cleaner->cancelConfirmation();
        EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
        EXPECT_EQ(log.writes, QStringList{"stage"});
    }
}

TEST_F(CleanerModel, CancelledSheetKeepsTheScannedLists) {
    cleaner->prepareExtreme();
    settle();
    cleaner->cancelConfirmation();
    EXPECT_EQ(cleaner->targets().size(), 2);
    EXPECT_EQ(cleaner->services().size(), 2);
}

TEST_F(CleanerModel, QmlReadsOptionalsAsUndefinedUntilSet) {
    EXPECT_FALSE(cleaner->property("before").isValid());
    EXPECT_FALSE(cleaner->property("note").isValid());
    fake.privileged.outcome = AdminOutcome::cancelled;
    cleaner->start(false);
    ASSERT_TRUE(runToDone());
    const QVariant after = cleaner->property("after");
    ASSERT_TRUE(after.canConvert<MemReading>());
    EXPECT_EQ(after.value<MemReading>().free(), static_cast<double>(cleaner->after()->free()));
    EXPECT_EQ(cleaner->property("note").toString(), *cleaner->note());
    cleaner->prepareExtreme();
    settle();
    const QVariantList targets = cleaner->property("targets").toList();
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[0].value<AppEntry>().name(), "Editor");
}

TEST_F(CleanerModel, DestroyedMidRunLeavesNothingBehindThatWrites) {
    struct Row {
        const char* name;
        std::chrono::milliseconds runFor;
    };
    // Inside quitApps' polls, inside the stop grace period, and inside the measure sleep.
    for (const Row& row :
         {Row{"quitting", 100ms}, Row{"stopping", 1000ms}, Row{"measuring", 3500ms}}) {
        SCOPED_TRACE(row.name);
        makeCleaner();
        cleaner->prepareExtreme();
        settle();
        cleaner->start(true);
        drive(
            fake.clock, [] { return false; }, row.runFor);
        cleaner.reset();
        EXPECT_FALSE(drive(
            fake.clock, [] { return false; }, 60s));
        EXPECT_EQ(fake.clock.sleepers(), 0u);
    }
}

}  // namespace
}  // namespace brisolo::testing
