#include "ui/targetmodels.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "support/fakes.h"
#include "support/qtprinters.h"
#include "targets.h"
#include "ui/imageproviders.h"

namespace brisolo {
namespace {

using testing::app;
using testing::FakePlatform;
using testing::kMiB;
using testing::redIcon;
using testing::service;

class TargetModels : public ::testing::Test {
protected:
    FakePlatform fake;
    Cleaner cleaner{fake.platform()};
    SheetModel sheet{&cleaner};
    QAbstractItemModelTester appsTester{sheet.apps(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester servicesTester{sheet.services(),
                                            QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester rowsTester{sheet.rows(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal};

    void fill(int services) {
        cleaner.setTargets(
            {app(10, "Editor", 600 * kMiB, redIcon()), app(11, "Player", 500 * kMiB)});
        QList<ServiceTarget> list;
        for (int i = 0; i < services; ++i)
            list << service(100 + i, QStringLiteral("svc%1").arg(i), kMiB, i % 2 == 0);
        cleaner.setServices(list);
    }
    QVariant role(const QAbstractItemModel* model, int row, TargetRows::Role r) {
        return model->data(model->index(row, 0), r);
    }
};

TEST_F(TargetModels, RowsCarryTheValuesTheSheetShows) {
    fill(2);
    const TargetRows* apps = sheet.apps();
    ASSERT_EQ(apps->rowCount(), 2);
    EXPECT_EQ(role(apps, 0, TargetRows::NameRole).toString(), "Editor");
    EXPECT_EQ(role(apps, 0, TargetRows::DetailRole).toString(), "Editor.desktop");
    EXPECT_EQ(role(apps, 0, TargetRows::SizeTextRole).toString(), "600 MB");
    EXPECT_EQ(role(apps, 0, TargetRows::IconRole).toString(), "image://appicon/10");
    EXPECT_EQ(role(apps, 1, TargetRows::IconRole).toString(), "") << "no icon: the gear";
    EXPECT_EQ(role(apps, 0, TargetRows::BadgeRole).toString(), "") << "apps never have a badge";
    EXPECT_EQ(role(apps, 0, TargetRows::AccessibleRole).toString(), "Editor, 600 MB, ausgewählt");

    const TargetRows* services = sheet.services();
    EXPECT_EQ(role(services, 0, TargetRows::BadgeRole).toString(), "System");
    EXPECT_EQ(role(services, 1, TargetRows::BadgeRole).toString(), "");
    EXPECT_EQ(role(services, 0, TargetRows::IconRole).toString(), "");
    EXPECT_EQ(role(services, 0, TargetRows::SectionRole).toString(), "Hintergrunddienste");

    // One scrolling list: the applications, then the services.
    const QAbstractItemModel* rows = sheet.rows();
    ASSERT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(role(rows, 1, TargetRows::NameRole).toString(), "Player");
    EXPECT_EQ(role(rows, 2, TargetRows::NameRole).toString(), "svc0");
    EXPECT_EQ(rows->roleNames().value(TargetRows::SelectedRole), "selected");
}

TEST_F(TargetModels, OneFlipIsOneChangeOfTheListAndOfOneRow) {
    fill(1000);
    QSignalSpy listChanges(&cleaner, &Cleaner::servicesChanged);
    QSignalSpy rowChanges(sheet.services(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(sheet.services(), &QAbstractItemModel::modelReset);
    QSignalSpy summary(&sheet, &SheetModel::selectionChanged);

    const QModelIndex row = sheet.services()->index(537);
    ASSERT_TRUE(sheet.services()->setData(row, false, TargetRows::SelectedRole));

    EXPECT_EQ(listChanges.count(), 1);
    ASSERT_EQ(rowChanges.count(), 1);
    EXPECT_EQ(rowChanges.at(0).at(0).toModelIndex().row(), 537);
    EXPECT_EQ(rowChanges.at(0).at(1).toModelIndex().row(), 537);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(summary.count(), 1);
    EXPECT_FALSE(cleaner.services().at(537).selected);
    EXPECT_FALSE(role(sheet.services(), 537, TargetRows::SelectedRole).toBool());
    EXPECT_EQ(sheet.summary(), "1001 ausgewählt · 2,0 GB");

    // Through the joined list it is the same single write.
    QSignalSpy joined(sheet.rows(), &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(sheet.rows()->setData(sheet.rows()->index(0, 0), false, TargetRows::SelectedRole));
    EXPECT_EQ(joined.count(), 1);
    EXPECT_FALSE(cleaner.targets().at(0).selected);
}

TEST_F(TargetModels, AllAndNoneWriteEveryElementOnce) {
    fill(3);
    QSignalSpy targets(&cleaner, &Cleaner::targetsChanged);
    QSignalSpy services(&cleaner, &Cleaner::servicesChanged);
    sheet.selectAll(false);
    EXPECT_EQ(targets.count(), 2);
    EXPECT_EQ(services.count(), 3);
    EXPECT_FALSE(sheet.hasSelection());
    EXPECT_EQ(sheet.summary(), "0 ausgewählt · 0 MB");

    // Writing an unchanged value still notifies, but no row has changed.
    QSignalSpy rows(sheet.rows(), &QAbstractItemModel::dataChanged);
    sheet.selectAll(false);
    EXPECT_EQ(targets.count(), 4);
    EXPECT_EQ(rows.count(), 0);

    ASSERT_TRUE(
        sheet.services()->setData(sheet.services()->index(2), true, TargetRows::SelectedRole));
    EXPECT_TRUE(sheet.hasSelection()) << "one ticked service alone";
    sheet.selectAll(true);
    EXPECT_EQ(sheet.summary(), "5 ausgewählt · 1,1 GB");
}

TEST_F(TargetModels, ANewScanReplacesTheRows) {
    fill(5);
    QSignalSpy resets(sheet.services(), &QAbstractItemModel::modelReset);
    QSignalSpy counts(sheet.services(), &TargetRows::countChanged);
    cleaner.setServices({service(7, "other", kMiB)});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(sheet.services()->count(), 1);
    // The same pids with other contents change their rows in place.
    QSignalSpy rowChanges(sheet.services(), &QAbstractItemModel::dataChanged);
    cleaner.setServices({service(7, "renamed", 2 * kMiB)});
    EXPECT_EQ(rowChanges.count(), 1);
    EXPECT_EQ(role(sheet.services(), 0, TargetRows::NameRole).toString(), "renamed");
    cleaner.reset();
    EXPECT_EQ(sheet.rows()->rowCount(), 0);
}

TEST_F(TargetModels, BadWritesAndIndexesDoNothing) {
    fill(2);
    QSignalSpy services(&cleaner, &Cleaner::servicesChanged);
    TargetRows* model = sheet.services();
    EXPECT_FALSE(model->setData(model->index(0), "x", TargetRows::NameRole));
    EXPECT_FALSE(model->setData(QModelIndex(), false, TargetRows::SelectedRole));
    EXPECT_FALSE(model->data(model->index(5), TargetRows::NameRole).isValid());
    EXPECT_EQ(services.count(), 0);
    cleaner.setServiceSelected(-1, false);
    cleaner.setServiceSelected(2, false);
    EXPECT_EQ(services.count(), 0);
}

TEST(AppIconProvider, ServesTheIconsOfTheListByPid) {
    AppIconProvider provider;
    QList<AppTarget> list = {app(10, "Editor", kMiB, redIcon()), app(11, "Plain", kMiB)};
    list[1].icon = QImage();  // an icon that failed to decode
    provider.update(list);
    QSize size;
    const QImage icon = provider.requestImage("10", &size, QSize(18, 18));
    EXPECT_EQ(size, QSize(18, 18));
    EXPECT_EQ(icon.pixelColor(9, 9), QColor(Qt::red));
    for (const char* id : {"11", "12", "", "abc", "-1", "99999999999999999999", "10/../11"})
        EXPECT_TRUE(provider.requestImage(id, &size, {}).isNull()) << id;
    provider.update({});
    EXPECT_TRUE(provider.requestImage("10", &size, {}).isNull()) << "gone with the list";
}

TEST(SymbolProvider, DrawsEveryOwnSymbolInTheAskedColour) {
    SymbolProvider provider;
    for (const QString& name : SymbolProvider::names()) {
        QSize size;
        const QImage image = provider.requestImage(name + "/ff9500", &size, QSize(0, 24));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(size.height(), 24) << name;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 255) continue;
                ++inked;
                EXPECT_EQ(c.rgb(), QColor(255, 149, 0).rgb()) << name;
            }
        EXPECT_GT(inked, 10) << name;
    }
    for (const char* id : {"wind", "nosuch/ffffff", "wind/zzzzzz", "../x/ffffff", "/", ""}) {
        QSize size;
        EXPECT_TRUE(provider.requestImage(id, &size, {}).isNull()) << id;
    }
}

}  // namespace
}  // namespace brisolo
