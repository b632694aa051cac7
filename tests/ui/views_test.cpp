#include <QFontMetricsF>
#include <QPalette>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtMath>
#include <cmath>
#include <limits>

#include "support/qtprinters.h"
#include "ui/palette.h"
#include "viewfixture.h"

namespace brisolo::testing {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

MemSnapshot reading(uint64_t total, uint64_t app, uint64_t swap = 0) {
    return {.total = total,
            .wired = 0,
            .app = app,
            .compressed = 0,
            .cached = 0,
            .swapUsed = swap,
            .pressure = 1};
}

// The ring's pixel `degrees` clockwise from 12 o'clock, on the middle of its stroke.
QColor ringPixel(const QImage& image, double degrees) {
    const double a = qDegreesToRadians(degrees);
    const double r = 84;
    return image.pixelColor(qRound(100 + r * std::sin(a)), qRound(100 - r * std::cos(a)));
}

class RingView : public ViewTest {
protected:
    QImage draw(double fraction) {
        EXPECT_TRUE(
            show("Ring.qml", {{"fraction", fraction}, {"tint", QColor(Qt::red)}}, QSize(200, 200)));
        view->setPosition({16, 16});
        view->setSize({168, 168});
        return grab();
    }
};

TEST_F(RingView, ArcFromTwelveClockwise) {
    struct Row {
        const char* name;
        double fraction;
        std::vector<double> drawn, empty;  // degrees clockwise from 12 o'clock
    } rows[] = {
        {.name = "stub at 0", .fraction = 0, .drawn = {0}, .empty = {10, 90, 180, 270, 350}},
        {.name = "half", .fraction = 0.5, .drawn = {0, 45, 90, 135, 170}, .empty = {200, 270, 330}},
        {.name = "full", .fraction = 1, .drawn = {0, 90, 180, 265, 275, 350}, .empty = {}},
        {.name = "beyond full", .fraction = 7, .drawn = {0, 90, 180, 270, 350}, .empty = {}},
        {.name = "negative", .fraction = -3, .drawn = {0}, .empty = {10, 90, 180, 270}},
    };
    for (const Row& row : rows) {
        const QImage image = draw(row.fraction);
        for (double d : row.drawn)
            EXPECT_TRUE(tinted(ringPixel(image, d), Qt::red)) << row.name << " at " << d;
        for (double d : row.empty)
            EXPECT_FALSE(tinted(ringPixel(image, d), Qt::red)) << row.name << " at " << d;
        window.reset();
        delete view;
        view = nullptr;
    }
}

// A ring on screen follows its arc: each change is drawn, not the first one kept.
TEST_F(RingView, RedrawnWhenTheArcChanges) {
    draw(0);
    auto* arc = view->findChild<QQuickItem*>();
    ASSERT_TRUE(arc && arc->inherits("brisolo::RingArc"));
    for (const double sweep : {180.0, 360.0, 90.0}) {
        arc->setProperty("sweep", sweep);
        const QImage image = grab();
        for (double d = 10; d < 360; d += 40) {
            if (std::abs(d - sweep) < 12) continue;  // the round end reaches beyond
            EXPECT_EQ(tinted(ringPixel(image, d), Qt::red), d < sweep) << sweep << " at " << d;
        }
    }
}

TEST_F(RingView, GradientSeamAtNineOClock) {
    const QImage image = draw(1);
    // Full tint just before the seam, the faint end just after it.
    const QColor before = ringPixel(image, 268), after = ringPixel(image, 272);
    EXPECT_LT(before.green(), after.green() - 40) << before.name() << " " << after.name();
    EXPECT_EQ(before.red(), 255);
}

TEST_F(ViewTest, AppsSegmentOfAQuarter) {
    ASSERT_TRUE(show("StackedBar.qml",
                     {{"snap", QVariant::fromValue(MemReading(reading(16 * kGiB, 4 * kGiB)))}},
                     QSize(300, 8)));
    const QImage image = grab();
    const QColor apps = appsColor();
    EXPECT_TRUE(tinted(image.pixelColor(40, 4), apps));
    EXPECT_TRUE(tinted(image.pixelColor(74, 4), apps));
    EXPECT_FALSE(tinted(image.pixelColor(77, 4), apps)) << "the segment ends at 75";
    EXPECT_FALSE(tinted(image.pixelColor(150, 4), apps));
    // The capsule's round end: the corner is background, the middle of the end is not.
    EXPECT_FALSE(tinted(image.pixelColor(0, 0), apps));
    EXPECT_TRUE(tinted(image.pixelColor(1, 4), apps));
}

class ContentViewTest : public ViewTest {
protected:
    void SetUp() override {
        cleaner->setNow(reading(16 * kGiB, 4 * kGiB));
        ASSERT_TRUE(show("ContentView.qml", {{"cleaner", QVariant::fromValue(cleaner.get())}},
                         QSize(400, 520)));
    }
    QQuickItem* panel() { return find<QQuickItem>("actions")->childItems().value(0); }
    QQuickItem* inPanel(const char* name) {
        QQuickItem* p = panel();
        return p ? p->findChild<QQuickItem*>(name) : nullptr;
    }
};

TEST_F(ContentViewTest, SwapLineOnlyWithSwap) {
    QQuickItem* swap = find("swap");
    ASSERT_NE(swap, nullptr);
    EXPECT_FALSE(swap->isVisible());
    grab();
    const double dividerWithout = panel()->parentItem()->y();
    cleaner->setNow(reading(16 * kGiB, 4 * kGiB, 512 * kMiB));
    grab();
    EXPECT_TRUE(swap->isVisible());
    EXPECT_EQ(swap->property("text").toString(), "Auslagerungsdatei: 512 MB");
    EXPECT_GT(panel()->parentItem()->y(), dividerWithout) << "the line takes room only when shown";
}

TEST_F(ContentViewTest, PanelOfEachStage) {
    struct Row {
        const char* name;
        Cleaner::Stage stage;
        const char* present;
        const char* absent;
    } rows[] = {
        {.name = "idle",
         .stage = Cleaner::Stage::Idle,
         .present = "normalButton",
         .absent = "progressBar"},
        {.name = "confirming",
         .stage = Cleaner::Stage::Confirming,
         .present = "extremeButton",
         .absent = "doneButton"},
        {.name = "running",
         .stage = Cleaner::Stage::Running,
         .present = "progressBar",
         .absent = "normalButton"},
        {.name = "done",
         .stage = Cleaner::Stage::Done,
         .present = "doneButton",
         .absent = "extremeButton"},
    };
    for (const Row& row : rows) {
        cleaner->setStage(row.stage);
        EXPECT_NE(inPanel(row.present), nullptr) << row.name;
        EXPECT_EQ(inPanel(row.absent), nullptr) << row.name;
    }
}

TEST_F(ContentViewTest, ResultShowsNoGainAndNotes) {
    struct Row {
        const char* name;
        uint64_t usedBefore, usedAfter;
        std::optional<QString> note;
        bool noGain;
    } rows[] = {
        {.name = "freed a GiB",
         .usedBefore = 6 * kGiB,
         .usedAfter = 5 * kGiB,
         .note = std::nullopt,
         .noGain = false},
        {.name = "grew",
         .usedBefore = 5 * kGiB,
         .usedAfter = 6 * kGiB,
         .note = QStringLiteral("Hart beendet: Editor"),
         .noGain = true},
    };
    for (const Row& row : rows) {
        cleaner->setBefore(reading(16 * kGiB, row.usedBefore));
        cleaner->setAfter(reading(16 * kGiB, row.usedAfter));
        cleaner->setNote(row.note);
        cleaner->setStage(Cleaner::Stage::Done);
        ASSERT_NE(inPanel("noGain"), nullptr);
        EXPECT_EQ(inPanel("noGain")->isVisible(), row.noGain) << row.name;
        EXPECT_EQ(inPanel("note")->isVisible(), row.note.has_value()) << row.name;
        cleaner->setStage(Cleaner::Stage::Idle);
    }
}

TEST_F(ContentViewTest, FertigByMouseAndByKeyboard) {
    cleaner->setBefore(reading(16 * kGiB, 6 * kGiB));
    cleaner->setAfter(reading(16 * kGiB, 5 * kGiB));
    cleaner->setStage(Cleaner::Stage::Done);
    click(inPanel("doneButton"));
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
    EXPECT_FALSE(cleaner->after().has_value());

    cleaner->setStage(Cleaner::Stage::Done);
    window->requestActivate();
    inPanel("doneButton")->forceActiveFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
}

TEST_F(ContentViewTest, EveryButtonIsReachedWithTab) {
    window->requestActivate();
    QStringList reached;
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Tab);
        if (QQuickItem* focus = window->activeFocusItem()) reached << focus->objectName();
    }
    EXPECT_TRUE(reached.contains("normalButton")) << reached.join(' ').toStdString();
    EXPECT_TRUE(reached.contains("extremeButton")) << reached.join(' ').toStdString();
    EXPECT_TRUE(reached.contains("closeButton")) << reached.join(' ').toStdString();
    // Return on the gentle mode's card starts it.
    find<QQuickItem>("actions")->findChild<QQuickItem*>("normalButton")->forceActiveFocus();
    key(Qt::Key_Return);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Running);
}

TEST_F(ContentViewTest, RefreshesEveryTwoSecondsWhileShown) {
    QObject* timer = view->findChild<QObject*>("refreshTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->property("interval").toInt(), 2000);
    EXPECT_TRUE(timer->property("repeat").toBool());
    EXPECT_TRUE(timer->property("running").toBool());
    // One firing, without waiting for it: idle re-reads, any other stage does not.
    const int before = fake.kernel.reads;
    QMetaObject::invokeMethod(timer, "triggered");
    EXPECT_EQ(fake.kernel.reads, before + 1);
    cleaner->setStage(Cleaner::Stage::Done);
    QMetaObject::invokeMethod(timer, "triggered");
    EXPECT_EQ(fake.kernel.reads, before + 1);
}

TEST_F(ContentViewTest, GaugeSaysWhatItShows) {
    cleaner->setNow({.total = 16 * kGiB,
                     .wired = 0,
                     .app = 12 * kGiB + 644245094,
                     .compressed = 0,
                     .cached = 0,
                     .swapUsed = 0,
                     .pressure = 2});
    QQuickItem* gauge = find("gauge");
    ASSERT_NE(gauge, nullptr);
    // The attached Accessible object carries the name a screen reader reads.
    QObject* attached = nullptr;
    for (QObject* child : gauge->children())
        if (QString(child->metaObject()->className()).contains("Accessible")) attached = child;
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->property("name").toString(), "3,4 GB frei von 16 GB");
    EXPECT_EQ(attached->property("description").toString(), "SPEICHERDRUCK ERHÖHT");
}

class SheetTest : public ViewTest {
protected:
    void open(const QList<AppTarget>& apps, const QList<ServiceTarget>& services) {
        cleaner->setTargets(apps);
        cleaner->setServices(services);
        cleaner->setStage(Cleaner::Stage::Confirming);
        ASSERT_TRUE(show("ConfirmSheet.qml",
                         {{"cleaner", QVariant::fromValue(cleaner.get())},
                          {"sheetModel", QVariant::fromValue(sheet)}},
                         QSize(470, 540)));
        window->requestActivate();
        QCoreApplication::processEvents();
    }
    QString summary() { return find("summary")->property("text").toString(); }
    QQuickItem* row(int index) {
        auto* list = find("list");
        QQuickItem* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!content) return nullptr;
        QList<QQuickItem*> rows;
        for (QQuickItem* child : content->childItems())
            if (child->property("accessibleName").isValid()) rows << child;
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return rows.value(index);
    }
};

TEST_F(SheetTest, NothingFound) {
    open({}, {});
    EXPECT_TRUE(find("nothingFound")->isVisible());
    EXPECT_EQ(summary(), "0 ausgewählt · 0 MB");
    EXPECT_FALSE(find("confirmButton")->isEnabled());
    key(Qt::Key_Return);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Confirming) << "Return does nothing";
    key(Qt::Key_Escape);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
}

TEST_F(SheetTest, ACheckboxChangesTheSummaryAtOnce) {
    open({app(10, "Editor", 600 * kMiB)}, {service(20, "backup", 500 * kMiB, true)});
    EXPECT_FALSE(find("nothingFound")->isVisible());
    EXPECT_EQ(summary(), "2 ausgewählt · 1,1 GB");
    click(row(0));
    EXPECT_EQ(summary(), "1 ausgewählt · 500 MB");
    EXPECT_FALSE(cleaner->targets().at(0).selected);
    click(row(1));
    EXPECT_EQ(summary(), "0 ausgewählt · 0 MB");
    EXPECT_FALSE(find("confirmButton")->isEnabled());
    // Space on a row ticks it again.
    row(1)->forceActiveFocus();
    key(Qt::Key_Space);
    EXPECT_TRUE(cleaner->services().at(0).selected);
    EXPECT_TRUE(find("confirmButton")->isEnabled());
}

TEST_F(SheetTest, KeineDisablesAufraeumenAndReturn) {
    open({app(10, "Editor", 600 * kMiB)}, {service(20, "backup", 500 * kMiB)});
    click(find("noneButton"));
    EXPECT_EQ(summary(), "0 ausgewählt · 0 MB");
    EXPECT_FALSE(find("confirmButton")->isEnabled());
    key(Qt::Key_Return);
    click(find("confirmButton"));
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Confirming);
    click(find("allButton"));
    EXPECT_EQ(summary(), "2 ausgewählt · 1,1 GB");
    key(Qt::Key_Return);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Running);
}

TEST_F(SheetTest, EscapeAndAbbrechenCancel) {
    open({app(10, "Editor", 600 * kMiB)}, {});
    key(Qt::Key_Escape);
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
    EXPECT_EQ(cleaner->targets().size(), 1) << "the lists stay";
    cleaner->setStage(Cleaner::Stage::Confirming);
    click(find("cancelButton"));
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
}

// Every text of the view that can be seen lies inside `box`: what a clipping parent cuts
// off is not seen.
void expectInside(QQuickItem* root, const QRectF& box) {
    const QList<QQuickItem*> items = root->findChildren<QQuickItem*>();
    for (QQuickItem* item : items) {
        if (!item->isVisible() || !item->inherits("QQuickText")) continue;
        const double painted = std::min(item->width(), item->property("contentWidth").toReal());
        QRectF seen = item->mapRectToScene(QRectF(0, 0, painted, item->height()));
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
            if (p->clip()) seen &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        if (seen.isEmpty()) continue;
        EXPECT_TRUE(box.contains(seen.adjusted(0.5, 0.5, -0.5, -0.5)))
            << item->property("text").toString().left(40).toStdString() << " at " << seen.x() << ","
            << seen.y() << " " << seen.width() << "x" << seen.height();
    }
}

TEST_F(SheetTest, HostileNamesAndSizesStayInTheirRows) {
    QImage broken;  // decoded to nothing
    QList<ServiceTarget> services;
    services << service(30, QString(300, QChar(u'W')), kMax, true);
    services.last().detail = "/" + QString(4000, QChar(u'a')) + "/end";
    for (int i = 0; i < 1000; ++i) services << service(100 + i, QStringLiteral("s%1").arg(i), kMiB);
    open({app(10, QString::fromUtf8("שלום עולם مرحبا"), kMax),
          app(11, QString::fromUtf8("🦊🚀 Fuchs"), 1, broken),
          app(12, QString(300, QChar(u'M')), 0)},
         services);
    EXPECT_EQ(sheet->rows()->rowCount(), 1004);
    expectInside(view, QRectF(0, 0, 470, 540));
    EXPECT_EQ(summary(), "1004 ausgewählt · 17179869184,0 GB") << "the sum stops at 2^64 - 1";
}

TEST_F(ContentViewTest, LargestCountsStayInTheirBoxes) {
    cleaner->setNow({.total = kMax,
                     .wired = kMax / 4,
                     .app = kMax / 4,
                     .compressed = kMax / 4,
                     .cached = kMax,
                     .swapUsed = kMax,
                     .pressure = 4});
    cleaner->setBefore(cleaner->now());
    cleaner->setAfter(MemSnapshot{.total = kMax});
    cleaner->setNote(QString(2000, QChar(u'x')));
    cleaner->setStage(Cleaner::Stage::Done);
    expectInside(view, QRectF(0, 0, 400, 520));
    cleaner->setStage(Cleaner::Stage::Running);
    cleaner->setEta(std::numeric_limits<qint64>::max());
    cleaner->setStepText(QString(500, QChar(u'y')));
    expectInside(view, QRectF(0, 0, 400, 520));
}

TEST(Fonts, DigitsOfChangingFiguresHaveEqualWidths) {
    for (const int size : {9, 10, 11, 21, 30})
        for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::Bold}) {
            QFont font = QGuiApplication::font();
            font.setPixelSize(size);
            font.setWeight(weight);
            const QFontMetricsF metrics(font);
            const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
            for (char d = '1'; d <= '9'; ++d)
                EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(d)), zero)
                    << font.family().toStdString() << " " << size << " " << d;
        }
}

}  // namespace
}  // namespace brisolo::testing

namespace brisolo::testing {
namespace {

// The whole window as the host loads it, with the sheet as its child window.
class MainViewTest : public ViewTest {
protected:
    QQuickWindow* main = nullptr;
    QObject* sheetLoader = nullptr;
    std::unique_ptr<QObject> root;

    // The sheet's window while it exists.
    QQuickWindow* sheetWindow() {
        return qobject_cast<QQuickWindow*>(sheetLoader->property("item").value<QObject*>());
    }

    void SetUp() override {
        QQmlComponent component(&engine, mainViewUrl());
        root.reset(
            component.createWithInitialProperties({{"cleaner", QVariant::fromValue(cleaner.get())},
                                                   {"sheetModel", QVariant::fromValue(sheet)}}));
        main = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_NE(main, nullptr) << component.errorString().toStdString();
        sheetLoader = main->findChild<QObject*>("sheetLoader");
        ASSERT_NE(sheetLoader, nullptr);
        main->setPosition(300, 40);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    }
    void TearDown() override { root.reset(); }
};

TEST_F(MainViewTest, SheetIsAChildWindowCentredBelowTheTop) {
    EXPECT_EQ(sheetWindow(), nullptr);
    EXPECT_EQ(main->size(), QSize(400, 520));
    EXPECT_EQ(main->minimumSize(), main->maximumSize()) << "not resizable";
    EXPECT_TRUE(main->flags() & Qt::FramelessWindowHint);
    cleaner->setServices({service(20, "backup", 500 * kMiB)});
    cleaner->setStage(Cleaner::Stage::Confirming);
    QQuickWindow* sheet = sheetWindow();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->transientParent(), main);
    EXPECT_EQ(sheet->modality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 470);
    EXPECT_EQ(sheet->x(), 300 - 35);
    EXPECT_GE(sheet->y(), 40);
    EXPECT_GT(sheet->height(), 320 + 100) << "list, header and bottom bar";
    EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize()) << "not resizable";
    EXPECT_EQ(sheet->maximumSize(), sheet->size());
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join(u'\n').toStdString();
}

TEST_F(MainViewTest, ClosingTheSheetIsADismissalOnlyFromConfirming) {
    cleaner->setStage(Cleaner::Stage::Confirming);
    ASSERT_NE(sheetWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheetWindow()));
    sheetWindow()->close();  // what the window manager's close does
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Idle);
    EXPECT_EQ(sheetWindow(), nullptr);

    // Shown again by the next confirmation; a close after the run began leaves it running.
    cleaner->setStage(Cleaner::Stage::Confirming);
    ASSERT_NE(sheetWindow(), nullptr);
    cleaner->start(true);
    EXPECT_EQ(sheetWindow(), nullptr);
    cleaner->dismissConfirmation();
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Running);
}

}  // namespace
}  // namespace brisolo::testing

namespace brisolo::testing {
namespace {

// A dark desktop palette turns the window dark at once, without a restart.
TEST_F(MainViewTest, FollowsTheDesktopPalette) {
    const QPalette light = QGuiApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QGuiApplication::setPalette(dark);
    QCoreApplication::processEvents();
    const QImage image = main->grabWindow();
    QGuiApplication::setPalette(light);
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), QColor(30, 30, 30).rgb());
    // The header "Brisolo" is drawn in a light secondary colour.
    int light_pixels = 0;
    for (int y = 28; y < 48; ++y)
        for (int x = 170; x < 230; ++x) light_pixels += image.pixelColor(x, y).lightness() > 120;
    EXPECT_GT(light_pixels, 20);
}

}  // namespace
}  // namespace brisolo::testing

namespace brisolo::testing {
namespace {

class ModeButtons : public ViewTest {
protected:
    void SetUp() override {
        cleaner->setNow(reading(16 * kGiB, 4 * kGiB));
        ASSERT_TRUE(show("ContentView.qml", {{"cleaner", QVariant::fromValue(cleaner.get())}},
                         QSize(400, 520)));
        grab();
    }
    QQuickItem* button(const char* name) {
        return find<QQuickItem>("actions")->findChild<QQuickItem*>(name);
    }
};

TEST_F(ModeButtons, HoverAndOneActionPerClick) {
    QQuickItem* normal = button("normalButton");
    QQuickItem* extreme = button("extremeButton");
    ASSERT_TRUE(normal && extreme);
    EXPECT_EQ(normal->height(), extreme->height()) << "a one-line subtitle keeps its box";
    EXPECT_FALSE(normal->property("hover").toBool());
    const QPointF middle = normal->mapToScene({normal->width() / 2, normal->height() / 2});
    QTest::mouseMove(window.get(), middle.toPoint());
    EXPECT_TRUE(normal->property("hover").toBool());
    EXPECT_FALSE(extreme->property("hover").toBool());

    QSignalSpy stages(cleaner.get(), &Cleaner::stageChanged);
    click(normal);
    EXPECT_EQ(stages.count(), 1) << "one start";
    EXPECT_EQ(cleaner->stage(), Cleaner::Stage::Running);
}

TEST_F(SheetTest, OnlyServicesStartRightUnderThePadding) {
    open({}, {service(20, "backup", 500 * kMiB, true)});
    QQuickItem* first = row(0);
    ASSERT_NE(first, nullptr);
    // The list's top padding (6) and one section header, no applications section.
    EXPECT_LT(first->y(), 6 + 40);
    EXPECT_EQ(sheet->apps()->count(), 0);
}

}  // namespace
}  // namespace brisolo::testing

namespace brisolo::testing {
namespace {

TEST_F(ContentViewTest, ProgressBarFilledInThePressureColour) {
    cleaner->setStage(Cleaner::Stage::Running);
    cleaner->setProgress(0.5);
    QQuickItem* bar = inPanel("progressBar");
    ASSERT_NE(bar, nullptr);
    const QImage image = grab();
    const QPointF left = bar->mapToScene({bar->width() * 0.25, bar->height() / 2});
    const QPointF right = bar->mapToScene({bar->width() * 0.75, bar->height() / 2});
    const QColor green = tintColor(Tint::green);  // a quarter of memory in use
    EXPECT_TRUE(tinted(image.pixelColor(left.toPoint()), green));
    EXPECT_FALSE(tinted(image.pixelColor(right.toPoint()), green));
}

}  // namespace
}  // namespace brisolo::testing
