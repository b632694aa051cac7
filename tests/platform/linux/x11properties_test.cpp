#include "platform/linux/x11properties.h"

#include <gtest/gtest.h>

namespace brisolo::linux_backend {
namespace {

constexpr uint32_t kCardinal = 6, kString = 31, kWindow = 33;

// The bytes of 32-bit items as the server sends them to this machine.
QByteArray items(std::initializer_list<uint32_t> values) {
    QByteArray bytes;
    for (const uint32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
}

TEST(PropertyItems, ReadWholeItemsOfTheAskedTypeAndFormatOnly) {
    // One byte in front, so that the items start unaligned.
    const QByteArray shifted = "x" + items({7, 8});
    struct Case {
        const char* name;
        PropertyReply reply;
        std::vector<uint32_t> expected;
    };
    const QByteArray two = items({7, 8});
    const Case cases[] = {
        {"two items", {kCardinal, 32, two}, {7, 8}},
        {"unaligned bytes", {kCardinal, 32, QByteArrayView(shifted).sliced(1)}, {7, 8}},
        {"a partial item at the end", {kCardinal, 32, QByteArrayView(two).first(6)}, {7}},
        {"another type", {kWindow, 32, two}, {}},
        {"another format", {kCardinal, 8, two}, {}},
        {"unset", {0, 0, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(propertyItems(c.reply, kCardinal), c.expected);
    }
}

TEST(IsWindowOf, NeedsThePidAloneAndThisMachineWhereOneIsNamed) {
    // The replies only view their bytes, which must outlive the table.
    const QByteArray pid = items({812}), twoPids = items({812, 812}), zero = items({0});
    struct Case {
        const char* name;
        PropertyReply wmPid;
        PropertyReply machine;
        int32_t pid;
        bool expected;
    };
    const Case cases[] = {
        {.name = "same pid, this machine",
         .wmPid = {kCardinal, 32, pid},
         .machine = {kString, 8, "host"},
         .pid = 812,
         .expected = true},
        {.name = "no machine named",
         .wmPid = {kCardinal, 32, pid},
         .machine = {},
         .pid = 812,
         .expected = true},
        {.name = "empty machine",
         .wmPid = {kCardinal, 32, pid},
         .machine = {kString, 8, ""},
         .pid = 812,
         .expected = true},
        {.name = "another machine",
         .wmPid = {kCardinal, 32, pid},
         .machine = {kString, 8, "elsewhere"},
         .pid = 812,
         .expected = false},
        {.name = "another pid",
         .wmPid = {kCardinal, 32, pid},
         .machine = {},
         .pid = 813,
         .expected = false},
        {.name = "two pids",
         .wmPid = {kCardinal, 32, twoPids},
         .machine = {},
         .pid = 812,
         .expected = false},
        {.name = "pid of another type",
         .wmPid = {kWindow, 32, pid},
         .machine = {},
         .pid = 812,
         .expected = false},
        {.name = "pid 0 named by a window",
         .wmPid = {kCardinal, 32, zero},
         .machine = {},
         .pid = 0,
         .expected = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWindowOf(c.wmPid, kCardinal, c.machine, kString, c.pid, "host"), c.expected);
    }
}

TEST(SingleWindowAndListsAtom, ReadOneWindowAndAtomLists) {
    const QByteArray one = items({42}), two = items({42, 43}), atoms = items({1, 2, 3});
    EXPECT_EQ(singleWindow({kWindow, 32, one}, kWindow), 42u);
    EXPECT_EQ(singleWindow({kWindow, 32, two}, kWindow), std::nullopt);
    EXPECT_EQ(singleWindow({kWindow, 32, {}}, kWindow), std::nullopt);
    EXPECT_TRUE(listsAtom({4, 32, atoms}, 4, 2));
    EXPECT_FALSE(listsAtom({4, 32, atoms}, 4, 9));
    EXPECT_FALSE(listsAtom({kCardinal, 32, atoms}, 4, 2));
}

}  // namespace
}  // namespace brisolo::linux_backend
