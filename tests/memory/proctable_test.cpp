#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "memory/memory.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/toolrunner.h"
#include "support/childprocess.h"
#include "support/fakes.h"
#include "support/tempdir.h"

namespace brisolo {
namespace {

using linux_backend::LinuxProcessInfo;
using linux_backend::PosixToolRunner;
using testing::ChildProcess;
using testing::FakeToolRunner;

TEST(ParseProcRow, Lines) {
    struct Case {
        const char* name;
        const char* line;
        std::optional<ProcRow> expected;
    };
    const Case cases[] = {
        {"right-aligned columns", "   123     1  45678   501", ProcRow{123, 1, 45678u * 1024, 501}},
        {"five numbers use the first four", "7 1 2 3 99", ProcRow{7, 1, 2048, 3}},
        {"explicit signs", "+5 -1 +0 +0", ProcRow{5, -1, 0, 0}},
        {"negative zero fits unsigned", "5 1 -0 -0", ProcRow{5, 1, 0, 0}},
        {"extremes of the types", "-2147483648 2147483647 18014398509481983 4294967295",
         ProcRow{INT32_MIN, INT32_MAX, 18014398509481983ull * 1024, UINT32_MAX}},
        {"only three numbers", "123 1 45678", std::nullopt},
        {"empty", "", std::nullopt},
        {"header text", "  PID  PPID   RSS   UID", std::nullopt},
        {"ppid beyond 32 bits", "123 2147483648 10 0", std::nullopt},
        {"negative size", "123 1 -10 0", std::nullopt},
        {"negative one-digit uid", "5 1 10 -1", std::nullopt},
        {"negative two-digit size", "123 1 -12 0", std::nullopt},
        {"uid beyond 32 bits", "123 1 10 4294967296", std::nullopt},
        {"size in bytes beyond 64 bits", "123 1 18014398509481984 0", std::nullopt},
        {"tab is no separator", "123\t1 10 0", std::nullopt},
        {"non-ASCII digits", "١٢٣ 1 10 0", std::nullopt},
        {"lone sign", "- 1 10 0", std::nullopt},
        {"double sign", "--1 1 10 0", std::nullopt},
        {"trailing garbage", "12x 1 10 0", std::nullopt},
        {"hex", "0x10 1 10 0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseProcRow(QString::fromUtf8(c.line)), c.expected);
    }
}

TEST(ProcessTable, RunsPsAndSkipsWhatDoesNotParse) {
    FakeToolRunner tools;
    tools.answer("/bin/ps",
                 "    1     0  100     0\ngarbage line\n\n   42     1  200   501\n 7 1 2\n");
    const ProcessTable rows = Memory::processTable(tools);
    ASSERT_EQ(tools.calls.size(), 1u);
    EXPECT_EQ(tools.calls[0].path, "/bin/ps");
    EXPECT_EQ(tools.calls[0].arguments, (QStringList{"-axo", "pid=,ppid=,rss=,uid="}));
    EXPECT_EQ(rows, (ProcessTable{{1, 0, 100 * 1024, 0}, {42, 1, 200 * 1024, 501}}));
}

TEST(ProcessTable, FailuresGiveAnEmptyTable) {
    FakeToolRunner tools;
    EXPECT_TRUE(Memory::processTable(tools).empty());  // ps cannot be started
    tools.answer("/bin/ps", "    1     0  100     0\n  2 1 3 \xff\n");
    EXPECT_TRUE(Memory::processTable(tools).empty());  // not UTF-8 as a whole
}

TEST(RunTool, RealProcesses) {
    const PosixToolRunner tools;
    // More than a pipe buffer (64 KiB) must not block the writer.
    const QString big = runTool(tools, "/bin/sh", {"-c", "head -c 1000000 /dev/zero | tr '\\0' a"});
    EXPECT_EQ(big.size(), 1000000);
    EXPECT_EQ(runTool(tools, "/bin/sh", {"-c", "echo err >&2; echo out"}), "out\n");
    EXPECT_EQ(runTool(tools, "/bin/sh", {"-c", "printf 'ok\\377'"}), "");
    // The first byte of "ä" and no more: cut off inside a character.
    EXPECT_EQ(runTool(tools, "/bin/sh", {"-c", "printf 'ok\\303'"}), "");
    EXPECT_EQ(runTool(tools, "/bin/sh", {"-c", "printf '\\357\\273\\277ok'"}),
              QString(QChar(0xFEFF)) + "ok");
    EXPECT_EQ(runTool(tools, "/bin/echo", {"a b", "$(x); c"}), "a b $(x); c\n");
    EXPECT_EQ(runTool(tools, "/bin/sh", {"-c", "echo unwaited; exit 3"}), "unwaited\n");
    EXPECT_FALSE(tools.run("/nonexistent/tool", {}).has_value());
    EXPECT_FALSE(tools.run("/etc/hostname", {}).has_value());  // not executable
}

TEST(ProcessTable, FindsThisProcessInTheRealTable) {
    const PosixToolRunner tools;
    const ProcessTable rows = Memory::processTable(tools);
    ASSERT_GT(rows.size(), 2u);
    const auto self = std::find_if(rows.begin(), rows.end(),
                                   [](const ProcRow& r) { return r.pid == ::getpid(); });
    ASSERT_NE(self, rows.end());
    EXPECT_EQ(self->ppid, ::getppid());
    EXPECT_EQ(self->uid, ::geteuid());
    EXPECT_GT(self->rss, 0u);
    EXPECT_EQ(self->rss % 1024, 0u);
}

TEST(ExecutablePath, RealChildren) {
    const LinuxProcessInfo processes;
    const testing::TempDir dir;
    const QString copy = dir.filePath("sleeper");
    ASSERT_TRUE(QFile::copy("/bin/sleep", copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
    const QString oddName = dir.filePath("odd (deleted)");
    ASSERT_TRUE(QFile::copy("/bin/sleep", oddName));
    QFile::setPermissions(oddName, QFile::ReadOwner | QFile::ExeOwner);

    ChildProcess child({copy.toStdString(), "30"});
    ChildProcess odd({oddName.toStdString(), "30"});
    ChildProcess deleted({copy.toStdString(), "30"});
    ASSERT_TRUE(child.started() && odd.started() && deleted.started());
    EXPECT_EQ(Memory::executablePath(processes, child.pid()), copy);
    // A file may really be named like the kernel's deletion mark.
    EXPECT_EQ(Memory::executablePath(processes, odd.pid()), oddName);

    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_EQ(Memory::executablePath(processes, deleted.pid()), copy);

    const pid_t gone = deleted.pid();
    deleted.stop();
    EXPECT_EQ(Memory::executablePath(processes, gone), std::nullopt);
    EXPECT_EQ(Memory::executablePath(processes, 0), std::nullopt);
    EXPECT_EQ(Memory::executablePath(processes, -5), std::nullopt);
    // Another user's process is unreadable, except for root.
    if (::geteuid() != 0) {
        EXPECT_EQ(Memory::executablePath(processes, 1), std::nullopt);
    }
}

TEST(ExecutablePath, DecodesLikeText) {
    testing::FakeProcessInfo processes;
    processes.executables[10] = QByteArray(
        "/opt/a\xff"
        "b",
        8);
    processes.executables[11] = QByteArray("/opt/c\0junk", 11);
    processes.executables[12] = QByteArray();
    EXPECT_EQ(Memory::executablePath(processes, 10), QString::fromUtf8("/opt/a\uFFFDb"));
    EXPECT_EQ(Memory::executablePath(processes, 11), "/opt/c");
    EXPECT_EQ(Memory::executablePath(processes, 12), std::nullopt);
}

}  // namespace
}  // namespace brisolo
