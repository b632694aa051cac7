#include "shell/placement.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace brisolo {
namespace {

// A screen `width` wide at `left` with a panel of `panel` at its top.
ScreenArea screen(double left, double width, double panel = 0, double height = 900) {
    return {.frame = QRectF(left, 0, width, height),
            .available = QRectF(left, panel, width, height - panel)};
}

TEST(PlaceWindow, UnderTheAnchorInsideTheAvailableArea) {
    const ScreenArea wide = screen(0, 1440, 24);
    struct Row {
        const char* name;
        QStringList arguments;
        QList<ScreenArea> screens;
        std::optional<ScreenArea> mainScreen;
        std::optional<QPointF> topLeft;
    } rows[] = {
        {.name = "centred under 1200",
         .arguments = {"b", "--ui", "--x", "1200"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = QPointF(1000, 30)},
        {.name = "clamped to 8 on the left",
         .arguments = {"--x", "5"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = QPointF(8, 30)},
        {.name = "beyond every screen: the main one, 8 inside its right edge",
         .arguments = {"--x", "5000"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = QPointF(1032, 30)},
        {.name = "left of every screen",
         .arguments = {"--x", "-300"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = QPointF(8, 30)},
        {.name = "not a number",
         .arguments = {"--x", "abc"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "a number and more",
         .arguments = {"--x", "12px"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "leading space",
         .arguments = {"--x", " 12"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "empty",
         .arguments = {"--x", ""},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "not-a-number",
         .arguments = {"--x", "nan"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "--x last",
         .arguments = {"--ui", "--x"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "no --x",
         .arguments = {"--ui"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "other spelling",
         .arguments = {"--X", "1200"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "C syntax: decimal point, exponent, sign",
         .arguments = {"--x", "+1.2e3"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = QPointF(1000, 30)},
        {.name = "C syntax: no decimal comma",
         .arguments = {"--x", "1200,5"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = std::nullopt},
        {.name = "first --x counts",
         .arguments = {"--x", "5", "--x", "1200"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = QPointF(8, 30)},
        {.name = "infinite",
         .arguments = {"--x", "inf"},
         .screens = {wide},
         .mainScreen = wide,
         .topLeft = QPointF(1032, 30)},
        {.name = "second screen",
         .arguments = {"--x", "2000"},
         .screens = {wide, screen(1440, 1920, 40)},
         .mainScreen = wide,
         .topLeft = QPointF(1800, 46)},
        {.name = "right edge belongs to the next screen",
         .arguments = {"--x", "1440"},
         .screens = {wide, screen(1440, 1920, 40)},
         .mainScreen = wide,
         .topLeft = QPointF(1448, 46)},
        {.name = "narrow area: the right margin wins",
         .arguments = {"--x", "100"},
         .screens = {screen(0, 300)},
         .mainScreen = screen(0, 300),
         .topLeft = QPointF(-108, 6)},
        {.name = "no screen list but a main screen",
         .arguments = {"--x", "1200"},
         .screens = {},
         .mainScreen = wide,
         .topLeft = QPointF(1000, 30)},
        {.name = "no screens at all",
         .arguments = {"--x", "1200"},
         .screens = {},
         .mainScreen = std::nullopt,
         .topLeft = std::nullopt},
    };
    for (const Row& row : rows) {
        const auto topLeft =
            placeWindow(row.arguments, row.screens, row.mainScreen, QSizeF(400, 520));
        ASSERT_EQ(topLeft.has_value(), row.topLeft.has_value()) << row.name;
        if (topLeft) {
            EXPECT_DOUBLE_EQ(topLeft->x(), row.topLeft->x()) << row.name;
            EXPECT_DOUBLE_EQ(topLeft->y(), row.topLeft->y()) << row.name;
        }
    }
}

// A 1280x800 screen with panels of the given thickness on each side.
ScreenArea panels(double top, double bottom, double left = 0, double right = 0) {
    return {.frame = QRectF(0, 0, 1280, 800),
            .available = QRectF(left, top, 1280 - left - right, 800 - top - bottom)};
}

TEST(PlaceWindow, AtThePanelsEdgeNearTheClick) {
    struct Row {
        const char* name;
        QStringList arguments;
        QList<ScreenArea> screens;
        QPointF topLeft;
    } rows[] = {
        // Plasma's default: a 44 high panel at the bottom, clicked at (1064, 778).
        {"bottom panel: above it, near x",
         {"--x", "1064", "--y", "778"},
         {panels(0, 44)},
         QPointF(864, 800 - 44 - 6 - 520)},
        {"bottom panel near the right edge",
         {"--x", "1270", "--y", "790"},
         {panels(0, 44)},
         QPointF(1280 - 8 - 400, 230)},
        {"top panel: below it", {"--x", "600", "--y", "12"}, {panels(28, 0)}, QPointF(400, 28 + 6)},
        {"left panel: beside it, centred on y",
         {"--x", "20", "--y", "400"},
         {panels(0, 0, 48)},
         QPointF(48 + 6, 400 - 260)},
        {"right panel near the bottom",
         {"--x", "1260", "--y", "780"},
         {panels(0, 0, 0, 48)},
         QPointF(1280 - 48 - 6 - 400, 800 - 8 - 520)},
        // The pointer on the item's menu, above a bottom panel: the strip tells the side.
        {"menu above a bottom panel",
         {"--x", "1000", "--y", "650"},
         {panels(0, 44)},
         QPointF(800, 230)},
        {"menu below a top panel",
         {"--x", "300", "--y", "200"},
         {panels(28, 44)},
         QPointF(100, 34)},
        {"no y and a bottom panel only", {"--x", "640"}, {panels(0, 44)}, QPointF(440, 230)},
        {"no y and panels at both", {"--x", "640"}, {panels(28, 44)}, QPointF(440, 34)},
        {"garbage y counts as none",
         {"--x", "640", "--y", "x"},
         {panels(0, 44)},
         QPointF(440, 230)},
        // No reserved strip (an auto-hiding panel): the nearest edge, the panel taken as
        // twice as thick as the click's distance from it.
        {"no strip, click near the bottom",
         {"--x", "640", "--y", "778"},
         {panels(0, 0)},
         QPointF(440, 800 - 44 - 6 - 520)},
        {"no strip, click near the top",
         {"--x", "640", "--y", "10"},
         {panels(0, 0)},
         QPointF(440, 26)},
        {"no strip, pointer far from every edge",
         {"--x", "640", "--y", "600"},
         {panels(0, 0)},
         QPointF(440, 600 - 6 - 520)},
        {"beyond the bottom", {"--x", "640", "--y", "5000"}, {panels(0, 44)}, QPointF(440, 230)},
        {"the second screen below the first holds the point",
         {"--x", "100", "--y", "1590"},
         {panels(0, 0), {QRectF(0, 800, 1280, 800), QRectF(0, 800, 1280, 756)}},
         QPointF(8, 1556 - 6 - 520)},
        {"a short screen: the top stays inside",
         {"--x", "100", "--y", "470"},
         {{QRectF(0, 0, 800, 480), QRectF(0, 0, 800, 440)}},
         QPointF(8, 8)},
        // Scaled twice (2560x1600 pixels shown as 1280x800): the panel's pixels are halved.
        {"a scaled screen",
         {"--x", "2128", "--y", "1556"},
         {{QRectF(0, 0, 1280, 800), QRectF(0, 0, 1280, 756), 2}},
         QPointF(864, 230)},
        {"the scaled screen right of an unscaled one",
         {"--x", "1600", "--y", "40"},
         {{QRectF(0, 0, 1280, 800), QRectF(0, 0, 1280, 800)},
          {QRectF(1280, 0, 1280, 800), QRectF(1280, 30, 1280, 770), 2}},
         QPointF(1288, 36)},
    };
    for (const Row& row : rows) {
        const auto topLeft =
            placeWindow(row.arguments, row.screens, row.screens.value(0), QSizeF(400, 520));
        ASSERT_TRUE(topLeft) << row.name;
        EXPECT_DOUBLE_EQ(topLeft->x(), row.topLeft.x()) << row.name;
        EXPECT_DOUBLE_EQ(topLeft->y(), row.topLeft.y()) << row.name;
        // Whatever the case, fully inside the available area.
        const QRectF placed(*topLeft, QSizeF(400, 520));
        const QRectF area =
            std::find_if(row.screens.cbegin(), row.screens.cend(), [&](const ScreenArea& s) {
                return s.available.intersects(placed);
            })->available;
        if (area.height() >= 520) {
            EXPECT_TRUE(area.contains(placed)) << row.name;
        }
    }
}

TEST(KeepInside, ADraggedWindowStaysOnTheArea) {
    const QRectF area(0, 30, 1440, 870);
    struct Row {
        const char* name;
        QPointF wanted, kept;
    } rows[] = {
        {"inside: unchanged", {313, 200}, {313, 200}},
        {"dragged above the panel", {313, -34}, {313, 30}},
        {"off the right and bottom", {1300, 800}, {1040, 380}},
        {"off the left", {-250, 100}, {0, 100}},
    };
    for (const Row& row : rows) {
        const QPointF kept = keepInside(row.wanted, QSizeF(400, 520), area);
        EXPECT_EQ(kept, row.kept) << row.name;
    }
}

}  // namespace
}  // namespace brisolo

namespace brisolo {
namespace {

TEST(AnchorArgument, ReadInTheCLocaleWhateverTheUsersIs) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    EXPECT_EQ(anchorArgument({"--x", "1200.5"}), 1200.5);
    EXPECT_EQ(anchorArgument({"--x", "1200,5"}), std::nullopt);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace brisolo
