#include "platform/linux/linuxadmincommands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>

#include "platform/linux/linuxprocesscontrol.h"
#include "support/childprocess.h"
#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using namespace std::chrono_literals;
using brisolo::testing::ChildProcess;
using brisolo::testing::exitedWith;
using brisolo::testing::killedBy;

// Runs one script line the way the privileged runner does, without the prompt.
std::optional<int> runShell(const QString& line) {
    ChildProcess shell({"/bin/sh", "-c", line.toStdString()});
    return shell.waitExit(10s);
}

TEST(LinuxAdminCommands, TerminatesOnlyTheProcessItRecorded) {
    // A name that imitates the stat syntax checks the field arithmetic inside the script.
    brisolo::testing::TempDir dir;
    const std::string hostile = dir.filePath("a) Z 1 2 (b").toStdString();
    ASSERT_EQ(::symlink("/bin/sleep", hostile.c_str()), 0);

    struct Case {
        const char* name;
        std::string program;
        uint64_t startShift;
        uint32_t uidShift;
        bool terminated;
    };
    const Case cases[] = {
        {.name = "sameProcess",
         .program = "/bin/sleep",
         .startShift = 0,
         .uidShift = 0,
         .terminated = true},
        {.name = "sameProcessHostileName",
         .program = hostile,
         .startShift = 0,
         .uidShift = 0,
         .terminated = true},
        {.name = "laterStart",
         .program = "/bin/sleep",
         .startShift = 1,
         .uidShift = 0,
         .terminated = false},
        {.name = "earlierStart",
         .program = "/bin/sleep",
         .startShift = static_cast<uint64_t>(-1),
         .uidShift = 0,
         .terminated = false},
        {.name = "otherUid",
         .program = "/bin/sleep",
         .startShift = 0,
         .uidShift = 1,
         .terminated = false},
    };
    const LinuxAdminCommands commands;
    const LinuxProcessControl control;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child({c.program, "30"});
        ASSERT_TRUE(child.started());
        auto identity = control.identify(child.pid());
        ASSERT_TRUE(identity.has_value());
        identity->startTime += c.startShift;
        identity->uid += c.uidShift;

        EXPECT_TRUE(exitedWith(runShell(commands.terminateProcess(*identity)), 0));
        if (c.terminated) {
            EXPECT_TRUE(killedBy(child.waitExit(5s), SIGTERM));
        } else {
            EXPECT_FALSE(child.waitExit(100ms).has_value()) << "the child was signalled";
        }
    }
}

TEST(LinuxAdminCommands, EndedProcessIsLeftAloneAndTheCommandSucceeds) {
    const LinuxProcessControl control;
    std::optional<ProcessIdentity> identity;
    {
        ChildProcess child({"/bin/sleep", "30"});
        identity = control.identify(child.pid());
    }
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(exitedWith(runShell(LinuxAdminCommands().terminateProcess(*identity)), 0));
}

TEST(LinuxAdminCommands, PidsBelowOneNeverReachKill) {
    // kill reads 0 as our process group and -1 as every process.
    for (const int32_t pid : {0, -1, -812}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(LinuxAdminCommands().terminateProcess({pid, 0, 0}), "true");
    }
}

TEST(LinuxAdminCommands, TerminateTextIsFixedTextAndDigits) {
    const QString line = LinuxAdminCommands().terminateProcess({812, 123456, 0});
    EXPECT_EQ(line,
              "(s=$(/bin/cat /proc/812/stat 2>/dev/null) && set -f && set -- ${s##*[)]}"
              " && [ \"${20}\" = 123456 ]"
              " && [ \"$(/usr/bin/awk '/^Uid:/{print $3}' /proc/812/status 2>/dev/null)\" = 0 ])"
              " && /bin/kill -TERM 812 || true");
    EXPECT_FALSE(line.contains('\\'));
}

TEST(LinuxAdminCommands, TheStartTimeIsCheckedWhateverTheProcessIsNamed) {
    // Names as prctl sets them: any bytes but NUL, at most 15. Each imitates the stat syntax
    // or defeats reading by lines or by characters.
    struct Case {
        const char* name;
        std::string processName;
    };
    const Case cases[] = {
        {"newline", "a\nb"},
        {"newline before the fields", "x\n) Z 1 2 3"},
        {"only newlines", "\n\n\n"},
        {"bytes that are not UTF-8", "\xff\xfe) S 1"},
        {"a cut-off character", "ab\xc3"},
        {"parentheses and blanks", ") ( ) 9 9 9 9"},
        {"field-like words", "S 1 2 3 4 5 6 7"},
        {"glob characters", "* ? [a] ${20}"},
    };
    const LinuxAdminCommands commands;
    const LinuxProcessControl control;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child({NAMED_SLEEPER, c.processName}, true);
        ASSERT_EQ(child.readLine(5s), "ready");
        const auto identity = control.identify(child.pid());
        ASSERT_TRUE(identity.has_value());

        ProcessIdentity later = *identity;
        later.startTime += 1;
        EXPECT_TRUE(exitedWith(runShell(commands.terminateProcess(later)), 0));
        EXPECT_FALSE(child.waitExit(100ms).has_value()) << "signalled with another start time";

        EXPECT_TRUE(exitedWith(runShell(commands.terminateProcess(*identity)), 0));
        EXPECT_TRUE(killedBy(child.waitExit(5s), SIGTERM)) << "the recorded process was kept";
    }
}

TEST(LinuxAdminCommands, StopSystemJobTakesOnlyPlainLabels) {
    const LinuxAdminCommands commands;
    EXPECT_EQ(commands.stopSystemJob("cups.service"),
              "/usr/bin/systemctl stop -- cups.service || true");
    EXPECT_EQ(commands.stopSystemJob("dash-1.2_x"),
              "/usr/bin/systemctl stop -- dash-1.2_x || true");
    // "-.mount" and "-.slice" are the root file system and the root of every cgroup.
    for (const char* label :
         {"", "-.mount", "-.slice", "-dash_1.2", "a b", "a;reboot", "$(id)", "`id`", "a\nb", "a\"b",
          "a'b", "a\\b", "a/b", "a|b", "a&b", "a>b", "ünit.service", "*"}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(commands.stopSystemJob(QString::fromUtf8(label)), "true");
    }
}

TEST(LinuxAdminCommands, StopOfAnAbsentUnitStillSucceeds) {
    // Without systemd, or with no such unit, systemctl fails; the script goes on.
    EXPECT_TRUE(
        exitedWith(runShell(LinuxAdminCommands().stopSystemJob("brisolo-absent-unit.service")), 0));
}

TEST(LinuxAdminCommands, FlushStatusIsTheScriptStatus) {
    const LinuxAdminCommands commands;
    const QString flush = commands.flushCache();
    EXPECT_EQ(flush, "/bin/sync && echo 1 > /proc/sys/vm/drop_caches");
    if (::geteuid() != 0) {
        // Only root may write the knob: the flush fails and so does the line.
        EXPECT_FALSE(exitedWith(runShell("true ; " + flush), 0));
    } else {
        EXPECT_TRUE(exitedWith(
            runShell(commands.stopSystemJob("brisolo-absent-unit.service") + " ; " + flush), 0));
    }
}

}  // namespace
}  // namespace brisolo::linux_backend
