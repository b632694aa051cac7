#include "discovery/apptargets.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "support/fakes.h"

namespace brisolo {
namespace {

using testing::FakePlatform;
using testing::kOwnPid;
using testing::kOwnUid;

RunningApp app(int32_t pid, const char* bundleID,
               ActivationPolicy policy = ActivationPolicy::regular) {
    RunningApp a;
    a.pid = pid;
    if (bundleID) a.bundleID = QString::fromLatin1(bundleID);
    a.localizedName = QStringLiteral("App %1").arg(pid);
    a.activationPolicy = policy;
    return a;
}

QList<int32_t> ids(const QList<AppTarget>& targets) {
    QList<int32_t> out;
    for (const AppTarget& t : targets) out << t.id;
    return out;
}

TEST(ScanApps, FiltersByIdentityStateAndPolicy) {
    struct Case {
        const char* name;
        RunningApp app;
        bool listed;
    };
    RunningApp terminated = app(600, "org.example.Gone");
    terminated.terminated = true;
    const Case cases[] = {
        {"regular", app(600, "org.example.Editor"), true},
        {"accessory", app(600, "org.example.Tray", ActivationPolicy::accessory), true},
        {"prohibited", app(600, "org.example.Daemon", ActivationPolicy::prohibited), false},
        {"unknown policy", app(600, "org.example.Odd", static_cast<ActivationPolicy>(7)), false},
        {"no bundle id", app(600, nullptr), false},
        {"our own bundle id", app(600, "org.brisolo.Brisolo"), false},
        {"our own pid", app(kOwnPid, "org.example.Me"), false},
        {"terminated", terminated, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.apps.apps = {c.app};
        EXPECT_EQ(scanApps({}, fake.platform()).size(), c.listed ? 1 : 0);
    }
}

TEST(ScanApps, WithoutOwnBundleIdNothingIsDroppedForIt) {
    FakePlatform fake;
    fake.apps.own.reset();
    fake.apps.apps = {app(600, "org.brisolo.Brisolo")};
    EXPECT_EQ(scanApps({}, fake.platform()).size(), 1);
}

TEST(ScanApps, AnotherCopyOfOurOwnProgramIsNoTarget) {
    // From a build tree Brisolo has no desktop entry: its program tells it apart.
    FakePlatform fake;
    fake.processes.executables = {{kOwnPid, "/home/u/build/brisolo-window"},
                                  {600, "/home/u/build/brisolo-window"},
                                  {650, "/home/u/build/brisolo"},
                                  {700, "/opt/editor/editor"}};
    fake.processes.own =
        std::vector<QByteArray>{"/home/u/build/brisolo-window", "/home/u/build/brisolo"};
    fake.apps.apps = {app(600, "org.example.Window"), app(650, "org.example.Agent"),
                      app(700, "org.example.Editor")};
    EXPECT_EQ(ids(scanApps({}, fake.platform())), QList<int32_t>{700});
}

TEST(ScanApps, FillsTheRecordAndNamesUnnamedAppsByBundleId) {
    FakePlatform fake;
    RunningApp unnamed = app(700, "org.example.Unnamed");
    unnamed.localizedName.reset();
    QImage icon(128, 128, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    unnamed.icon = icon;
    fake.apps.apps = {unnamed};
    const QList<AppTarget> targets =
        scanApps({{700, 1, 4096, kOwnUid}, {701, 700, 1024, kOwnUid}}, fake.platform());
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].name, "org.example.Unnamed");
    EXPECT_EQ(targets[0].bundleID, "org.example.Unnamed");
    EXPECT_EQ(targets[0].bytes, 5120u);
    EXPECT_TRUE(targets[0].selected);
    ASSERT_TRUE(targets[0].icon);
    EXPECT_EQ(targets[0].icon->size(), QSize(36, 36));
}

TEST(ScanApps, SortsLargestFirstKeepingPlatformOrderOnTies) {
    FakePlatform fake;
    fake.apps.apps = {app(610, "a"), app(620, "b"), app(630, "c"), app(640, "d")};
    const ProcessTable rows{{610, 1, 100, kOwnUid}, {620, 1, 300, kOwnUid}, {630, 1, 100, kOwnUid}};
    EXPECT_EQ(ids(scanApps(rows, fake.platform())), (QList<int32_t>{620, 610, 630, 640}));
}

TEST(ScanApps, ChildrenOfDroppedAppsAppearNowhere) {
    FakePlatform fake;
    fake.apps.apps = {app(600, "org.example.Shell", ActivationPolicy::prohibited),
                      app(700, "org.example.Editor")};
    const ProcessTable rows{
        {600, 1, 100, kOwnUid}, {601, 600, 5000, kOwnUid}, {700, 1, 200, kOwnUid}};
    const QList<AppTarget> targets = scanApps(rows, fake.platform());
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].bytes, 200u);
}

TEST(AppMemory, CreditsTheNearestApplicationOnTheChain) {
    struct Case {
        const char* name;
        ProcessTable rows;
        QSet<int32_t> apps;
        QHash<int32_t, uint64_t> expected;
    };
    // A chain 1000 <- 1001 <- ... : row 1000+k is k steps below the application 1000.
    const auto chain = [](int length) {
        ProcessTable rows{{1000, 1, 1, kOwnUid}};
        for (int k = 1; k < length; ++k) rows.push_back({1000 + k, 1000 + k - 1, 0, kOwnUid});
        rows.back().rss = 10;
        return rows;
    };
    const Case cases[] = {
        {"own rows and children", {{500, 1, 10, 0}, {501, 500, 5, 0}}, {500}, {{500, 15}}},
        {"companion of init is nobody's", {{500, 1, 10, 0}, {502, 1, 7, 0}}, {500}, {{500, 10}}},
        {"nested app takes its own children",
         {{500, 1, 1, 0}, {510, 500, 2, 0}, {511, 510, 4, 0}},
         {500, 510},
         {{500, 1}, {510, 6}}},
        {"23 ancestors are still examined", chain(24), {1000}, {{1000, 11}}},
        {"the 25th process is too far", chain(25), {1000}, {{1000, 1}}},
        {"a parent cycle ends", {{700, 701, 3, 0}, {701, 700, 4, 0}}, {500}, {}},
        {"unknown parent stops", {{800, 799, 3, 0}}, {700}, {}},
        {"an app without a row of its own still gets its children",
         {{800, 799, 3, 0}},
         {799},
         {{799, 3}}},
        {"later row replaces the parent",
         {{900, 500, 3, 0}, {900, 1, 3, 0}, {500, 1, 1, 0}},
         {500},
         {{500, 1}}},
        {"application pid 1 is never reached from below", {{300, 1, 9, 0}}, {1}, {}},
        {"no applications", {{300, 1, 9, 0}}, {}, {}},
        {"a sum past 2^64 saturates",
         {{500, 1, UINT64_MAX - 1, 0}, {501, 500, 5, 0}},
         {500},
         {{500, UINT64_MAX}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appMemory(c.rows, c.apps), c.expected);
    }
}

TEST(AppTarget, EqualityLooksAtIdentityAndSelectionOnly) {
    AppTarget a;
    a.id = 5;
    AppTarget b = a;
    b.name = "other";
    b.bytes = 99;
    EXPECT_EQ(a, b);
    b.selected = false;
    EXPECT_NE(a, b);
}

TEST(RenderIcon, GivesOne36PixelBitmapShownAt18Points) {
    for (const int size : {16, 36, 512}) {
        SCOPED_TRACE(size);
        QImage source(size, size, QImage::Format_RGB32);
        source.fill(Qt::blue);
        const std::optional<QImage> icon = renderIcon(source);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->size(), QSize(36, 36));
        EXPECT_EQ(icon->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(icon->devicePixelRatio(), 2.0);
        EXPECT_EQ(icon->deviceIndependentSize(), QSizeF(18, 18));
        // The whole square is covered, corners included.
        EXPECT_EQ(QColor(icon->pixel(0, 0)), QColor(Qt::blue));
        EXPECT_EQ(QColor(icon->pixel(35, 35)), QColor(Qt::blue));
    }
    EXPECT_FALSE(renderIcon(QImage()));
}

}  // namespace
}  // namespace brisolo
