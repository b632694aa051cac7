#include "platform/linux/pkexecrunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "platform/linux/linuxprocesscontrol.h"
#include "support/childprocess.h"
#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using namespace std::chrono_literals;
using brisolo::testing::ChildProcess;

class AsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the prompt-free path is taken only as root";
    }
    PkexecRunner runner;
};

TEST_F(AsRoot, TrueExactlyWhenTheLineExitsWithZero) {
    struct Case {
        const char* line;
        bool ok;
    };
    const Case cases[] = {
        {"true", true},
        {"exit 0", true},
        {"false", false},
        {"exit 126", false},
        {"exit 255", false},
        {"kill -TERM $$", false},  // ended by a signal: no exit status at all
        {"false ; true", true},    // the last command decides
        {"true ; false", false},
        {"/nonexistent/program", false},
        {"echo to-stderr >&2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(runner.run(c.line).ok(), c.ok);
    }
}

TEST_F(AsRoot, RunsTheLineWithRootRights) {
    brisolo::testing::TempDir dir;
    const QString file = dir.filePath("out");
    ASSERT_TRUE(runner.run("id -u > '" + file + "'").ok());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().trimmed(), "0");
}

TEST(PkexecRunner, WithoutRootAndWithoutAgentNobodyCouldBeAsked) {
    // As nobody the runner goes through pkexec, which finds no authority or agent here (127).
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
    ChildProcess probe({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        "--", PKEXEC_PROBE, "true"},
                       true);
    ASSERT_TRUE(probe.started());
    EXPECT_EQ(probe.readLine(60s), "noAgent");
    EXPECT_TRUE(brisolo::testing::exitedWith(probe.waitExit(10s), 0));
}

TEST(AdminResultOf, KeepsTheReasonOfEachEnd) {
    struct Case {
        const char* name;
        int status;
        const char* errors;
        bool throughPkexec;
        bool helper;
        AdminOutcome outcome;
        bool stepsRefused;
    };
    const Case cases[] = {
        {"done", 0, "", true, true, AdminOutcome::done, false},
        {"prompt dismissed", 126, "", true, true, AdminOutcome::cancelled, false},
        {"no agent", 127,
         "Error executing command as another user: No authentication agent found.\n", true, true,
         AdminOutcome::noAgent, false},
        {"no authority", 127, "Error getting authority: Could not connect\n", true, false,
         AdminOutcome::noAgent, false},
        {"not authorised", 127,
         "Error executing command as another user: Not authorized\n\nThis incident has been "
         "reported.\n",
         true, true, AdminOutcome::notAuthorized, false},
        {"root runs the line: 126 is the line's own", 126, "", false, false,
         AdminOutcome::flushFailed, false},
        {"helper flush failed", 1, "brisolo-helper: Dateicache nicht geleert\n", true, true,
         AdminOutcome::flushFailed, false},
        {"helper refused the batch", 2, "brisolo-helper: abgelehnt: 300 Einträge\n", true, true,
         AdminOutcome::batchRefused, false},
        {"helper refused a step", 0, "brisolo-helper: abgelehnt: Eintrag 2 \"unit=x\"\n", true,
         true, AdminOutcome::done, true},
        {"refusal words from the shell line are no helper's", 0, "abgelehnt", true, false,
         AdminOutcome::done, false},
        {"helper ended otherwise", 9, "", true, true, AdminOutcome::failed, false},
        {"nothing started", -1, "", true, true, AdminOutcome::failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminResult result = adminResultOf(c.status, c.errors, c.throughPkexec, c.helper);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.stepsRefused, c.stepsRefused);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errors, QString::fromUtf8(c.errors).trimmed());
    }
}

// An install tree in a temp folder: PREFIX/bin/brisolo and PREFIX/libexec/brisolo/brisolo-helper.
struct InstallTree {
    InstallTree() {
        program = dir.write("usr/bin/brisolo", "#!/bin/true\n").toStdString();
        helper = dir.write("usr/libexec/brisolo/brisolo-helper", "#!/bin/true\n").toStdString();
        ::chmod(program.c_str(), 0755);
        ::chmod(helper.c_str(), 0755);
        ::chmod(helperDir().c_str(), 0755);
    }
    std::string helperDir() const { return helper.substr(0, helper.rfind('/')); }

    brisolo::testing::TempDir dir;
    std::string program;
    std::string helper;
};

TEST(InstalledHelper, IsFoundBesideTheProgramOnlyWhenOnlyRootMayChangeIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "an installed helper belongs to root";
    struct Case {
        const char* name;
        std::function<void(InstallTree&)> change;
        bool found;
    };
    const Case cases[] = {
        {.name = "installed", .change = [](InstallTree&) {}, .found = true},
        {.name = "program reached through a link",
         .change =
             [](InstallTree& t) {
                 const std::string link = t.dir.filePath("link").toStdString();
                 ASSERT_EQ(::symlink(t.program.c_str(), link.c_str()), 0);
                 t.program = link;
             },
         .found = true},
        {.name = "program in a build tree",
         .change =
             [](InstallTree& t) {
                 t.program = t.dir.write("build/main/shell/brisolo", "x").toStdString();
             },
         .found = false},
        {.name = "no helper",
         .change = [](InstallTree& t) { ::unlink(t.helper.c_str()); },
         .found = false},
        {.name = "helper not executable",
         .change = [](InstallTree& t) { ::chmod(t.helper.c_str(), 0644); },
         .found = false},
        {.name = "helper writable by its group",
         .change = [](InstallTree& t) { ::chmod(t.helper.c_str(), 0775); },
         .found = false},
        {.name = "helper owned by nobody",
         .change = [](InstallTree& t) { ASSERT_EQ(::chown(t.helper.c_str(), 65534, 0), 0); },
         .found = false},
        {.name = "helper folder writable by all",
         .change = [](InstallTree& t) { ::chmod(t.helperDir().c_str(), 0777); },
         .found = false},
        {.name = "helper is a folder",
         .change =
             [](InstallTree& t) {
                 ::unlink(t.helper.c_str());
                 ::mkdir(t.helper.c_str(), 0755);
             },
         .found = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallTree tree;
        c.change(tree);
        EXPECT_EQ(installedHelperFor(tree.program), c.found ? tree.helper : std::string());
    }
}

TEST(PkexecRunner, RunFromTheBuildTreeItKeepsTheShellLine) {
    EXPECT_EQ(PkexecRunner().helper(), "");
    if (::geteuid() != 0) GTEST_SKIP() << "the prompt-free path is taken only as root";
    const AdminResult failed = PkexecRunner().runBatch("exit 3", {});
    EXPECT_EQ(failed.outcome, AdminOutcome::flushFailed);
    EXPECT_EQ(failed.status, 3);
    EXPECT_TRUE(PkexecRunner().runBatch("true", {}).ok());
}

TEST(PkexecRunner, WithTheHelperTheBatchGoesAsDataAndNoShellRuns) {
    if (::geteuid() != 0) GTEST_SKIP() << "the prompt-free path is taken only as root";
    if (::access("/proc/sys/vm/drop_caches", W_OK) != 0)
        GTEST_SKIP() << "this machine's /proc/sys is read-only";
    const PkexecRunner runner(BRISOLO_HELPER);
    ChildProcess service({SERVICE_HELPER}, true);
    ASSERT_EQ(service.readLine(10s), "ready");
    const auto identity = LinuxProcessControl().identify(service.pid());
    ASSERT_TRUE(identity);
    // The line would fail; the helper's answer is its flush's status.
    EXPECT_TRUE(runner.runBatch("exit 3", {AdminStop{{}, *identity}}).ok());
    EXPECT_TRUE(service.waitUntilZombie(5s));
    // Without stops the helper is started for the cache alone, and flushes it.
    EXPECT_TRUE(runner.runBatch("exit 3", {}).ok());
    EXPECT_EQ(helperArguments({AdminStop{"vendor.service", {}}, AdminStop{{}, {812, 77, 0}}}),
              (std::vector<std::string>{"unit=vendor.service", "process=812:77:0", "flush"}));
}

}  // namespace
}  // namespace brisolo::linux_backend
