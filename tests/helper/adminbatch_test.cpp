#include "helper/adminbatch.h"

#include <gtest/gtest.h>

namespace brisolo::helper {
namespace {

using Kind = AdminItem::Kind;

TEST(AdminBatch, EveryStepSurvivesItsOwnArgument) {
    const AdminItem items[] = {
        {Kind::stopUnit, "vendor-daemon.service", {}},
        {Kind::terminate, {}, {812, 123456789012345ull, 0}},
        {Kind::terminate, {}, {2147483647, 18446744073709551615ull, 4294967295u}},
        {Kind::flush, {}, {}},
    };
    for (const AdminItem& item : items) {
        const std::string argument = encodeItem(item);
        SCOPED_TRACE(argument);
        const DecodedItem decoded = decodeItem(argument);
        ASSERT_TRUE(decoded.item.has_value()) << decoded.refusal;
        EXPECT_EQ(*decoded.item, item);
    }
    EXPECT_EQ(encodeItem(items[1]), "process=812:123456789012345:0");
}

TEST(AdminBatch, ArgumentsThatAreNoStepAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string argument;
    };
    const Case cases[] = {
        {.name = "empty", .argument = ""},
        {.name = "unknown word", .argument = "reboot"},
        {.name = "flush with more", .argument = "flush now"},
        {.name = "letters in the pid", .argument = "process=12a:1:0"},
        {.name = "negative pid", .argument = "process=-5:1:0"},
        {.name = "plus sign", .argument = "process=+5:1:0"},
        {.name = "leading space", .argument = "process= 5:1:0"},
        {.name = "pid zero", .argument = "process=0:1:0"},
        {.name = "init", .argument = "process=1:1:0"},
        {.name = "pid too large", .argument = "process=99999999999:1:0"},
        {.name = "uid too large", .argument = "process=5:1:4294967296"},
        {.name = "two fields", .argument = "process=5:1"},
        {.name = "four fields", .argument = "process=5:1:0:0"},
        {.name = "empty field", .argument = "process=5::0"},
        {.name = "shell in a field", .argument = "process=5:$(id):0"},
        {.name = "trailing newline", .argument = "process=5:1:0\n"},
        {.name = "huge", .argument = "unit=" + std::string(4096, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedItem decoded = decodeItem(c.argument);
        EXPECT_FALSE(decoded.item.has_value());
        EXPECT_FALSE(decoded.refusal.empty());
    }
}

TEST(AdminBatch, MessagesShowHostileTextOnOneInertLine) {
    EXPECT_EQ(printable("vendor.service"), "vendor.service");
    EXPECT_EQ(printable("a\"b'c\\d\ne\x1b"), "a\\x22b\\x27c\\x5cd\\x0ae\\x1b");
    EXPECT_EQ(printable("ü"), "\\xc3\\xbc");
    EXPECT_EQ(printable(std::string(100, 'x'), 4), "xxxx…");
}

}  // namespace
}  // namespace brisolo::helper
