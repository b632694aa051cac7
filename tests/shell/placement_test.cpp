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
        const auto topLeft = placeWindow(row.arguments, row.screens, row.mainScreen, 400);
        ASSERT_EQ(topLeft.has_value(), row.topLeft.has_value()) << row.name;
        if (topLeft) {
            EXPECT_DOUBLE_EQ(topLeft->x(), row.topLeft->x()) << row.name;
            EXPECT_DOUBLE_EQ(topLeft->y(), row.topLeft->y()) << row.name;
        }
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
