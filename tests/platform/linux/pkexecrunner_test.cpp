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

TEST(PkexecRunner, WithoutRootAndWithoutAgentNobodyCouldBeAsked) {
    // As nobody the runner goes through pkexec, which finds no authority or agent here (127).
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
    ChildProcess probe({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        "--", PKEXEC_PROBE},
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
        AdminOutcome outcome;
        bool stepsRefused;
    };
    const Case cases[] = {
        {"done", 0, "", true, AdminOutcome::done, false},
        {"prompt dismissed", 126, "", true, AdminOutcome::cancelled, false},
        {"no agent", 127,
         "Error executing command as another user: No authentication agent found.\n", true,
         AdminOutcome::noAgent, false},
        {"no authority", 127, "Error getting authority: Could not connect\n", true,
         AdminOutcome::noAgent, false},
        {"not authorised", 127,
         "Error executing command as another user: Not authorized\n\nThis incident has been "
         "reported.\n",
         true, AdminOutcome::notAuthorized, false},
        {"root runs the helper: 126 is no pkexec's", 126, "", false, AdminOutcome::failed, false},
        {"helper flush failed", 1, "brisolo-helper: Dateicache nicht geleert\n", true,
         AdminOutcome::flushFailed, false},
        {"helper refused the batch", 2, "brisolo-helper: abgelehnt: 300 Einträge\n", true,
         AdminOutcome::batchRefused, false},
        {"helper refused a step", 0, "brisolo-helper: abgelehnt: Eintrag 2 \"unit=x\"\n", true,
         AdminOutcome::done, true},
        {"helper ended otherwise", 9, "", true, AdminOutcome::failed, false},
        {"nothing started", -1, "", true, AdminOutcome::failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminResult result = adminResultOf(c.status, c.errors, c.throughPkexec);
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

TEST(InstalledHelper, IsFoundBesideTheProgram) {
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
        {.name = "the window program",
         .change =
             [](InstallTree& t) {
                 t.program = t.dir.write("usr/" INSTALL_LIBDIR "/brisolo/brisolo-window", "x")
                                 .toStdString();
             },
         .found = true},
        {.name = "a program in another folder of the library",
         .change =
             [](InstallTree& t) {
                 t.program =
                     t.dir.write("usr/" INSTALL_LIBDIR "/other/brisolo-window", "x").toStdString();
             },
         .found = false},
        {.name = "program in another tree",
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
        EXPECT_EQ(helperFor(tree.program), c.found ? tree.helper : std::string());
    }
    // A program of the build tree, as the tests are, uses the helper built there.
    EXPECT_EQ(helperFor("/proc/self/exe"), BRISOLO_HELPER);
}

TEST(InstalledHelper, IsTrustedOnlyWhenRootAloneMayChangeItAndEveryFolderAbove) {
    if (::geteuid() != 0) GTEST_SKIP() << "an installed helper belongs to root";
    struct Case {
        const char* name;
        std::function<void(InstallTree&)> change;
        const char* distrust;  // none: trusted
    };
    const auto above = [](InstallTree& t, const char* folder) {
        return t.dir.filePath(folder).toStdString();
    };
    const Case cases[] = {
        {.name = "installed", .change = [](InstallTree&) {}, .distrust = nullptr},
        {.name = "helper writable by its group",
         .change = [](InstallTree& t) { ::chmod(t.helper.c_str(), 0775); },
         .distrust = "auch für andere beschreibbar"},
        {.name = "helper owned by nobody",
         .change = [](InstallTree& t) { ASSERT_EQ(::chown(t.helper.c_str(), 65534, 0), 0); },
         .distrust = "gehört einem anderen Benutzer"},
        {.name = "helper folder writable by all",
         .change = [](InstallTree& t) { ::chmod(t.helperDir().c_str(), 0777); },
         .distrust = "auch für andere beschreibbar"},
        {.name = "libexec writable by all",
         .change = [&](InstallTree& t) { ::chmod(above(t, "usr/libexec").c_str(), 0777); },
         .distrust = "usr/libexec ist auch für andere beschreibbar"},
        {.name = "prefix owned by nobody",
         .change =
             [&](InstallTree& t) { ASSERT_EQ(::chown(above(t, "usr").c_str(), 65534, 0), 0); },
         .distrust = "usr gehört einem anderen Benutzer"},
        {.name = "prefix writable by all but sticky, as /tmp",
         .change = [&](InstallTree& t) { ::chmod(above(t, "usr").c_str(), 01777); },
         .distrust = nullptr},
        {.name = "sticky but another user's",
         .change =
             [&](InstallTree& t) {
                 ::chmod(above(t, "usr").c_str(), 01777);
                 ASSERT_EQ(::chown(above(t, "usr").c_str(), 65534, 0), 0);
             },
         .distrust = "usr gehört einem anderen Benutzer"},
        {.name = "helper reached through a link",
         .change =
             [](InstallTree& t) {
                 const std::string real = t.helper + ".real";
                 ASSERT_EQ(::rename(t.helper.c_str(), real.c_str()), 0);
                 ASSERT_EQ(::symlink(real.c_str(), t.helper.c_str()), 0);
             },
         .distrust = "keine gewöhnliche Datei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallTree tree;
        c.change(tree);
        const std::string why = helperDistrust(tree.helper);
        if (!c.distrust)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.distrust), std::string::npos) << why;
    }
}

TEST(PkexecRunner, AnUntrustedHelperIsNeverRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "an installed helper belongs to root";
    InstallTree tree;
    const std::string ran = tree.dir.filePath("ran").toStdString();
    QFile helper(QString::fromStdString(tree.helper));
    ASSERT_TRUE(helper.open(QIODevice::WriteOnly | QIODevice::Truncate));
    helper.write(QByteArray("#!/bin/sh\ntouch '") + ran.c_str() + "'\n");
    helper.close();
    const PkexecRunner runner(tree.helper);
    EXPECT_TRUE(runner.run({}).ok());
    ASSERT_EQ(::unlink(ran.c_str()), 0);

    // A world-writable folder above it: refused just before the run, even though the
    // runner was made while all was well.
    ::chmod(tree.dir.filePath("usr/libexec").toLocal8Bit().constData(), 0777);
    const AdminResult refused = runner.run({});
    EXPECT_EQ(refused.outcome, AdminOutcome::untrusted);
    EXPECT_TRUE(
        refused.errors.contains(QStringLiteral("usr/libexec ist auch für andere beschreibbar")))
        << refused.errors.toStdString();
    EXPECT_NE(::access(ran.c_str(), F_OK), 0);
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
    EXPECT_TRUE(runner.run({AdminStop{{}, *identity}}).ok());
    EXPECT_TRUE(service.waitUntilZombie(5s));
    // Without stops the helper is started for the cache alone, and flushes it.
    EXPECT_TRUE(runner.run({}).ok());
    EXPECT_EQ(helperArguments({AdminStop{"vendor.service", {}}, AdminStop{{}, {812, 77, 0}}}),
              (std::vector<std::string>{"unit=vendor.service", "process=812:77:0", "flush"}));
}

}  // namespace
}  // namespace brisolo::linux_backend
