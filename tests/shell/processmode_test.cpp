#include "shell/processmode.h"

#include <gtest/gtest.h>

#include <vector>

namespace brisolo {
namespace {

TEST(ProcessMode, UiAsAWholeArgumentAnywhere) {
    struct Row {
        const char* name;
        std::vector<const char*> argv;
        ProcessMode mode;
    } rows[] = {
        {.name = "no arguments", .argv = {"brisolo"}, .mode = ProcessMode::agent},
        {.name = "first", .argv = {"brisolo", "--ui", "--x", "5"}, .mode = ProcessMode::window},
        {.name = "last", .argv = {"brisolo", "--x", "5", "--ui"}, .mode = ProcessMode::window},
        {.name = "between", .argv = {"brisolo", "a", "--ui", "b"}, .mode = ProcessMode::window},
        {.name = "as the program path", .argv = {"--ui"}, .mode = ProcessMode::window},
        {.name = "other case", .argv = {"brisolo", "--UI"}, .mode = ProcessMode::agent},
        {.name = "single dash", .argv = {"brisolo", "-ui"}, .mode = ProcessMode::agent},
        {.name = "with a value", .argv = {"brisolo", "--ui=1"}, .mode = ProcessMode::agent},
        {.name = "no dashes", .argv = {"brisolo", "ui"}, .mode = ProcessMode::agent},
        {.name = "trailing space", .argv = {"brisolo", "--ui "}, .mode = ProcessMode::agent},
        {.name = "empty argument", .argv = {"brisolo", ""}, .mode = ProcessMode::agent},
        {.name = "inside another", .argv = {"brisolo", "x--uix"}, .mode = ProcessMode::agent},
    };
    for (const Row& row : rows) {
        QStringList list;
        for (const char* a : row.argv) list << QString::fromUtf8(a);
        EXPECT_EQ(processMode(list), row.mode) << row.name;
        EXPECT_EQ(processMode(static_cast<int>(row.argv.size()), row.argv.data()), row.mode)
            << row.name;
    }
    EXPECT_EQ(processMode(0, nullptr), ProcessMode::agent);
}

}  // namespace
}  // namespace brisolo
