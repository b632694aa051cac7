#include "platform/linux/sessioncopies.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace brisolo::linux_backend {
namespace {

using namespace std::string_literals;
using testing::FakeProcessControl;
using testing::FakeProcessInfo;
using testing::kOwnPid;
using testing::kOwnUid;

TEST(SessionMark, ReadFromTheEnvironmentAsGetenvWould) {
    struct Row {
        const char* name;
        std::string environ;
        SessionMark mark;
    } rows[] = {
        {"both",
         "A=1\0DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus\0XDG_SESSION_ID=3\0"s,
         {"unix:path=/run/user/1000/bus", "3"}},
        {"the first of a name counts",
         "XDG_SESSION_ID=3\0XDG_SESSION_ID=9\0DBUS_SESSION_BUS_ADDRESS=a\0"s,
         {"a", "3"}},
        {"no final NUL", "DBUS_SESSION_BUS_ADDRESS=a"s, {"a", ""}},
        {"a longer name is another variable",
         "DBUS_SESSION_BUS_ADDRESS_X=a\0XDG_SESSION_IDS=1"s,
         {}},
        {"a name without value", "DBUS_SESSION_BUS_ADDRESS\0XDG_SESSION_ID=\0"s, {}},
        {"garbage", "\xff\xfe\0\0=\0=="s, {}},
        {"empty", ""s, {}},
    };
    for (const Row& row : rows) EXPECT_EQ(parseSessionMark(row.environ), row.mark) << row.name;
}

TEST(SessionMark, SameSessionByBusElseByLogin) {
    struct Row {
        const char* name;
        SessionMark own, other;
        bool same;
    } rows[] = {
        {"same bus", {"a", "1"}, {"a", "2"}, true},
        {"other bus, same login", {"a", "1"}, {"b", "1"}, false},
        {"no bus here, same login", {"", "1"}, {"b", "1"}, true},
        {"no bus there, other login", {"a", "1"}, {"", "2"}, false},
        {"nothing known there", {"a", "1"}, {}, false},
        {"nothing known anywhere", {}, {}, false},
    };
    for (const Row& row : rows) EXPECT_EQ(sameSession(row.own, row.other), row.same) << row.name;
}

TEST(WindowCommandLine, UiAsAWholeArgument) {
    EXPECT_TRUE(isWindowCommandLine("/usr/bin/brisolo\0--ui\0--x\0004\0"s));
    EXPECT_TRUE(isWindowCommandLine("brisolo\0--ui"s));
    EXPECT_FALSE(isWindowCommandLine("/usr/bin/brisolo\0"s));
    EXPECT_FALSE(isWindowCommandLine("brisolo\0--uix\0---ui\0"s));
    EXPECT_FALSE(isWindowCommandLine(""s));
}

// Copies are judged by identity first; what is read afterwards must be of that process.
TEST(SessionCopies, OnlyWindowsOfThisSessionAndThisUserByIdentity) {
    const QByteArray program("/usr/bin/brisolo");
    const SessionMark here{"bus-here", ""};
    FakeProcessInfo info;
    FakeProcessControl control;
    QHash<int32_t, SessionMark> sessions;
    QSet<int32_t> windows;
    const auto add = [&](int32_t pid, uint32_t uid, QByteArray exe, SessionMark mark, bool window) {
        control.running[pid] = {pid, 100u + static_cast<uint64_t>(pid), uid};
        info.executables[pid] = std::move(exe);
        sessions[pid] = std::move(mark);
        if (window) windows.insert(pid);
    };
    add(kOwnPid, kOwnUid, program, here, false);
    add(201, kOwnUid, program, here, true);               // a window of this session
    add(202, kOwnUid, program, {"bus-there", ""}, true);  // another session's
    add(203, kOwnUid + 1, program, here, true);           // another user's
    add(204, kOwnUid, "/usr/bin/other", here, true);      // another program
    add(205, kOwnUid, program, here, false);              // an agent (a second one leaving)
    add(206, kOwnUid, program, {}, true);                 // session unknown
    const std::vector<int32_t> pids = {kOwnPid, 201, 202, 203, 204, 205, 206, 207};

    int32_t reusedWhileRead = 0;
    const CopyProbes probes{info, control,
                            [&](int32_t pid) {
                                // The pid changes hands while its environment is read.
                                if (pid == reusedWhileRead) control.reuse(pid);
                                return sessions.value(pid);
                            },
                            [&](int32_t pid) { return windows.contains(pid); }};
    const std::vector<ProcessIdentity> found = sessionCopies(pids, program, here, probes);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], control.running[201]);

    reusedWhileRead = 201;
    EXPECT_TRUE(sessionCopies(pids, program, here, probes).empty())
        << "a pid reused between the checks passed as the process identified";
    EXPECT_TRUE(sessionCopies(pids, QByteArray(), here, probes).empty());
}

}  // namespace
}  // namespace brisolo::linux_backend
