#include "engine/plan.h"

#include <gtest/gtest.h>

#include "support/qtprinters.h"

namespace brisolo {
namespace {

constexpr uint64_t kGiB = 1ull << 30;

QList<AppTarget> apps(int n, int selected) {
    QList<AppTarget> list;
    for (int i = 0; i < n; ++i)
        list << AppTarget{1000 + i, QStringLiteral("App%1").arg(i), {}, {}, 0, i < selected};
    return list;
}

ServiceTarget service(int32_t id, bool root, ServiceKind kind = ServiceKind::loose(),
                      bool selected = true) {
    ServiceTarget s;
    s.id = id;
    s.name = QStringLiteral("svc%1").arg(id);
    s.kind = kind;
    s.isRoot = root;
    s.bytes = 1;
    s.selected = selected;
    return s;
}

QList<ServiceTarget> services(int user, int root) {
    QList<ServiceTarget> list;
    for (int i = 0; i < user; ++i) list << service(2000 + i, false);
    for (int i = 0; i < root; ++i) list << service(3000 + i, true);
    return list;
}

MemSnapshot cached(uint64_t bytes) {
    MemSnapshot s;
    s.total = 16 * kGiB;
    s.cached = bytes;
    return s;
}

QStringList labels(const Plan& plan) {
    QStringList list;
    for (const PlanItem& item : plan.items) list << item.label;
    return list;
}

std::vector<double> estimates(const Plan& plan) {
    std::vector<double> list;
    for (const PlanItem& item : plan.items) list.push_back(item.estimate);
    return list;
}

TEST(MakePlan, ExampleOfFourAppsAndFiveServicesTakesNineteenPointZeroFiveSeconds) {
    const Plan plan = makePlan(true, apps(4, 4), services(3, 2), cached(3 * kGiB / 2), true);

    EXPECT_EQ(labels(plan), (QStringList{"4 Apps werden beendet", "3 Dienste werden gestoppt",
                                         "Finder und Dock werden neu gestartet",
                                         "Systemdienste und Dateicache werden geleert",
                                         "Speicher wird neu gemessen"}));
    const std::vector<double> expected{2.8, 1.5, 2.5, 10.25, 2.0};
    ASSERT_EQ(plan.items.size(), 5);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(estimates(plan)[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(plan.totalEstimate, 19.05);

    EXPECT_EQ(plan.items[0].step.kind, Step::Case::quitApps);
    EXPECT_EQ(plan.items[0].step.apps.size(), 4);
    EXPECT_EQ(plan.items[1].step.kind, Step::Case::stopServices);
    EXPECT_EQ(plan.items[1].step.services.size(), 3);
    EXPECT_EQ(plan.items[2].step.kind, Step::Case::restartShell);
    EXPECT_EQ(plan.items[3].step.kind, Step::Case::privileged);
    EXPECT_EQ(plan.items[3].step.services, plan.rootServices);
    EXPECT_EQ(plan.items[4].step.kind, Step::Case::measure);
    EXPECT_EQ(plan.selectedServices.size(), 5);
    ASSERT_EQ(plan.rootServices.size(), 2);
    EXPECT_EQ(plan.rootServices[0].id, 3000);
    EXPECT_EQ(plan.rootServices[1].id, 3001);
}

struct PlanRow {
    const char* name;
    bool extreme = true;
    int apps = 0;
    int selectedApps = 0;
    int userServices = 0;
    int rootServices = 0;
    uint64_t cachedBytes = 0;
    bool restartsShell = true;
    QStringList labels;
    std::vector<double> estimates;
};

void PrintTo(const PlanRow& row, std::ostream* os) {
    *os << row.name;
}

class MakePlanRows : public ::testing::TestWithParam<PlanRow> {};

TEST_P(MakePlanRows, LabelsAndEstimates) {
    const PlanRow& row = GetParam();
    const Plan plan = makePlan(row.extreme, apps(row.apps, row.selectedApps),
                               services(row.userServices, row.rootServices),
                               cached(row.cachedBytes), row.restartsShell);
    EXPECT_EQ(labels(plan), row.labels);
    ASSERT_EQ(estimates(plan).size(), row.estimates.size());
    double sum = 0;
    for (size_t i = 0; i < row.estimates.size(); ++i) {
        EXPECT_DOUBLE_EQ(estimates(plan)[i], row.estimates[i]) << i;
        sum += row.estimates[i];
    }
    EXPECT_DOUBLE_EQ(plan.totalEstimate, sum);
}

const QString kQuit = QStringLiteral(" Apps werden beendet");
const QString kStop = QStringLiteral(" Dienste werden gestoppt");
const QString kShell = QStringLiteral("Finder und Dock werden neu gestartet");
const QString kCache = QStringLiteral("Dateicache wird geleert");
const QString kRootCache = QStringLiteral("Systemdienste und Dateicache werden geleert");
const QString kMeasure = QStringLiteral("Speicher wird neu gemessen");

INSTANTIATE_TEST_SUITE_P(
    Rows, MakePlanRows,
    ::testing::Values(PlanRow{.name = "OneOfEachHasNoSingularForm",
                              .apps = 1,
                              .selectedApps = 1,
                              .userServices = 1,
                              .labels = {"1" + kQuit, "1" + kStop, kShell, kCache, kMeasure},
                              .estimates = {2.0, 1.5, 2.5, 4.0, 2.0}},
                      PlanRow{.name = "TwoAppsStayAtTheFloor",
                              .apps = 2,
                              .selectedApps = 2,
                              .labels = {"2" + kQuit, kShell, kCache, kMeasure},
                              .estimates = {2.0, 2.5, 4.0, 2.0}},
                      PlanRow{.name = "ThreeAppsGrow",
                              .apps = 3,
                              .selectedApps = 3,
                              .labels = {"3" + kQuit, kShell, kCache, kMeasure},
                              .estimates = {2.1, 2.5, 4.0, 2.0}},
                      PlanRow{.name = "ThreeServicesStayAtTheFloor",
                              .userServices = 3,
                              .labels = {"3" + kStop, kShell, kCache, kMeasure},
                              .estimates = {1.5, 2.5, 4.0, 2.0}},
                      PlanRow{.name = "FourServicesGrow",
                              .userServices = 4,
                              .labels = {"4" + kStop, kShell, kCache, kMeasure},
                              .estimates = {1.6, 2.5, 4.0, 2.0}},
                      PlanRow{.name = "DeselectedAppsAreLeftOut",
                              .apps = 5,
                              .selectedApps = 2,
                              .labels = {"2" + kQuit, kShell, kCache, kMeasure},
                              .estimates = {2.0, 2.5, 4.0, 2.0}},
                      PlanRow{.name = "ExtremeWithNothingSelected",
                              .apps = 3,
                              .labels = {kShell, kCache, kMeasure},
                              .estimates = {2.5, 4.0, 2.0}},
                      PlanRow{.name = "GentleIgnoresLeftoverSelections",
                              .extreme = false,
                              .apps = 3,
                              .selectedApps = 3,
                              .userServices = 2,
                              .rootServices = 2,
                              .labels = {kCache, kMeasure},
                              .estimates = {4.0, 2.0}},
                      PlanRow{.name = "GentleCacheGrowsWithTheCache",
                              .extreme = false,
                              .cachedBytes = 2 * kGiB,
                              .labels = {kCache, kMeasure},
                              .estimates = {11.0, 2.0}},
                      PlanRow{.name = "NoCacheRootServicesAddHalfASecondEach",
                              .rootServices = 2,
                              .labels = {kShell, kRootCache, kMeasure},
                              .estimates = {2.5, 5.0, 2.0}},
                      PlanRow{.name = "NoShellProgramsNoRestart",
                              .apps = 1,
                              .selectedApps = 1,
                              .rootServices = 1,
                              .restartsShell = false,
                              .labels = {"1" + kQuit, kRootCache, kMeasure},
                              .estimates = {2.0, 4.5, 2.0}}),
    [](const ::testing::TestParamInfo<PlanRow>& info) { return std::string(info.param.name); });

TEST(MakePlan, GentleModeSelectsNoServices) {
    const Plan plan = makePlan(false, apps(2, 2), services(2, 2), cached(0), true);
    EXPECT_TRUE(plan.selectedServices.isEmpty());
    EXPECT_TRUE(plan.rootServices.isEmpty());
    EXPECT_TRUE(plan.items[0].step.services.isEmpty());
}

TEST(MakePlan, OnlyIsRootDecidesWhoStopsAService) {
    const QList<ServiceTarget> list{
        service(10, false, ServiceKind::systemDaemon(QStringLiteral("vendor.daemon"))),
        service(11, true, ServiceKind::userAgent(QStringLiteral("vendor.agent"))),
        service(12, true, ServiceKind::loose(), false),
    };
    const Plan plan = makePlan(true, {}, list, cached(0), true);
    ASSERT_EQ(plan.items[0].step.kind, Step::Case::stopServices);
    ASSERT_EQ(plan.items[0].step.services.size(), 1);
    EXPECT_EQ(plan.items[0].step.services[0].id, 10);
    ASSERT_EQ(plan.rootServices.size(), 1);
    EXPECT_EQ(plan.rootServices[0].id, 11);
    EXPECT_EQ(plan.selectedServices.size(), 2);
}

}  // namespace
}  // namespace brisolo
