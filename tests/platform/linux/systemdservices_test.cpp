#include "platform/linux/systemdservices.h"

#include <gtest/gtest.h>

#include <QDir>

#include "platform/linux/posixtoolrunner.h"
#include "support/fakes.h"
#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using testing::FakeToolRunner;

TEST(ParseUserJobs, ReadsBlocksByKeyInAnyOrder) {
    struct Case {
        const char* name;
        QString output;
        QHash<int32_t, QString> expected;
    };
    const Case cases[] = {
        {"id first",
         "Id=sync.service\nMainPID=812\n\nId=b.service\nMainPID=9\n",
         {{812, "sync.service"}, {9, "b.service"}}},
        {"pid first", "MainPID=812\nId=sync.service\n", {{812, "sync.service"}}},
        {"no main process", "Id=oneshot.service\nMainPID=0\n", {}},
        {"main pid missing", "Id=x.service\n\nMainPID=5\n", {}},
        {"application services belong to the apps",
         "Id=app-gnome-org.gnome.Maps@1.service\nMainPID=70\n",
         {}},
        {"garbage lines and CRs",
         "junk\n=nokey\nId=x.service\r\nMainPID=44\r\n",
         {{44, "x.service"}}},
        {"pid not a number", "Id=x.service\nMainPID=4x\n", {}},
        {"several blank lines",
         "\n\nId=x.service\nMainPID=3\n\n\n\nId=y.service\nMainPID=4",
         {{3, "x.service"}, {4, "y.service"}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseUserJobs(c.output), c.expected);
    }
}

TEST(ExecStartPath, TakesThePathOfTheFirstCommand) {
    struct Case {
        const char* value;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"{ path=/opt/vendor/d ; argv[]=/opt/vendor/d -f ; ignore_errors=no ; start_time=[n/a] ; "
         "pid=0 }",
         QString("/opt/vendor/d")},
        {"{ path=/opt/my dir/d ; argv[]=x ; }", QString("/opt/my dir/d")},
        {"{ argv[]=/x ; path=/x ; }", std::nullopt},
        {"{ path=relative ; }", std::nullopt},
        {"path=/x", std::nullopt},
        {"", std::nullopt},
        {"{", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(execStartPath(QString::fromUtf8(c.value)), c.expected);
    }
}

TEST(ParseUnitPrograms, KeepsInstalledUnitsWithAProgram) {
    const QString output =
        "ExecStart={ path=/opt/a/d ; argv[]=/opt/a/d ; "
        "}\nFragmentPath=/etc/systemd/system/a.service\nId=a.service\n\n"
        "Id=missing.service\nFragmentPath=\nExecStart=\n\n"
        "Id=nofile.service\nExecStart={ path=/opt/n ; }\n\n"
        "Id=twice.service\nExecStart={ path=/opt/first ; }\nExecStart={ path=/opt/second ; "
        "}\nFragmentPath=/x\n";
    EXPECT_EQ(
        parseUnitPrograms(output),
        (QHash<QString, QString>{{"a.service", "/opt/a/d"}, {"twice.service", "/opt/first"}}));
}

// Recorded from `systemctl show --type=service --state=running -p Id,MainPID,ExecStart,
// ControlGroup,MemoryCurrent,FragmentPath '*'` on Debian 12 (systemd 252), then damaged.
TEST(ParseUnitFacts, TakesRunningServicesFromTheBlocksAndSurvivesDamage) {
    const QString vendor =
        "Id=vendor-agent.service\nMainPID=812\n"
        "ExecStart={ path=/opt/vendor/bin/vendor-agent ; argv[]=/opt/vendor/bin/vendor-agent "
        "--daemon ; ignore_errors=no ; start_time=[Fri 2026-12-18 10:00:00 UTC] ; "
        "stop_time=[n/a] ; pid=812 ; code=(null) ; status=0/0 }\n"
        "ControlGroup=/system.slice/vendor-agent.service\nMemoryCurrent=109051904\n"
        "FragmentPath=/etc/systemd/system/vendor-agent.service\n";
    UnitFacts vendorFacts{"vendor-agent.service",
                          812,
                          "/opt/vendor/bin/vendor-agent",
                          {"/opt/vendor/bin/vendor-agent", "--daemon"},
                          "/system.slice/vendor-agent.service",
                          109051904u,
                          "/etc/systemd/system/vendor-agent.service",
                          false};
    struct Case {
        const char* name;
        QString output;
        bool user;
        QList<UnitFacts> expected;
    };
    UnitFacts noMemory = vendorFacts;
    noMemory.memoryCurrent = std::nullopt;
    UnitFacts userFacts = vendorFacts;
    userFacts.user = true;
    UnitFacts bare{"bare.service", 9, {}, {}, {}, std::nullopt, {}, false};
    UnitFacts quoted = bare;
    quoted.program = "/usr/bin/python3";
    quoted.arguments = {"/usr/bin/python3", "/opt/my app/run.py", "say \"hi\"", "a;b"};
    UnitFacts cut = bare;
    cut.program = "/usr/bin/node";
    const Case cases[] = {
        {"recorded", vendor, false, {vendorFacts}},
        {"lines in another order, CRLF",
         "FragmentPath=/etc/systemd/system/vendor-agent.service\r\nMemoryCurrent=109051904\r\n"
         "ControlGroup=/system.slice/vendor-agent.service\r\n" +
             vendor.section('\n', 2, 2) + "\r\nMainPID=812\r\nId=vendor-agent.service\r\n",
         false,
         {vendorFacts}},
        {"memory not accounted",
         QString(vendor).replace("MemoryCurrent=109051904", "MemoryCurrent=[not set]"),
         false,
         {noMemory}},
        {"memory infinite",
         QString(vendor).replace("109051904", "18446744073709551615"),
         false,
         {noMemory}},
        {"memory negative", QString(vendor).replace("109051904", "-5"), false, {noMemory}},
        {"the user's manager", vendor, true, {userFacts}},
        {"application units of the user's are applications",
         "Id=app-org.gnome.Maps@x.service\nMainPID=70\n",
         true,
         {}},
        {"application units of the system's are not special",
         "Id=app-x.service\nMainPID=70\n",
         false,
         {{"app-x.service", 70, {}, {}, {}, std::nullopt, {}, false}}},
        {"no main process", "Id=oneshot.service\nMainPID=0\n", false, {}},
        {"negative main process", "Id=x.service\nMainPID=-1\n", false, {}},
        {"main process not a number", "Id=x.service\nMainPID=12a\n", false, {}},
        {"main process too big", "Id=x.service\nMainPID=99999999999\n", false, {}},
        {"no id", "MainPID=5\nExecStart={ path=/x ; }\n", false, {}},
        {"bare unit", "Id=bare.service\nMainPID=9\n", false, {bare}},
        {"relative program",
         "Id=bare.service\nMainPID=9\nExecStart={ path=x ; argv[]=x ; }\n",
         false,
         {bare}},
        {"quoted arguments",
         "Id=bare.service\nMainPID=9\nExecStart={ path=/usr/bin/python3 ; argv[]=/usr/bin/python3 "
         "\"/opt/my app/run.py\" \"say \\\"hi\\\"\" a;b ; ignore_errors=no }\n",
         false,
         {quoted}},
        {"argv cut off",
         "Id=bare.service\nMainPID=9\nExecStart={ path=/usr/bin/node ; argv[]=/usr/bin/node "
         "\"/opt/a",
         false,
         {cut}},
        {"garbage between blocks",
         "junk\n=novalue\n\x01\nId=bare.service\nMainPID=9\n\n\n===\n",
         false,
         {bare}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<UnitFacts> units = parseUnitFacts(c.output, c.user);
        ASSERT_EQ(units.size(), c.expected.size());
        for (qsizetype i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i].id, c.expected[i].id);
            EXPECT_EQ(units[i].mainPid, c.expected[i].mainPid);
            EXPECT_EQ(units[i].program, c.expected[i].program);
            EXPECT_EQ(units[i].arguments, c.expected[i].arguments);
            EXPECT_EQ(units[i].controlGroup, c.expected[i].controlGroup);
            EXPECT_EQ(units[i].memoryCurrent, c.expected[i].memoryCurrent);
            EXPECT_EQ(units[i].fragmentPath, c.expected[i].fragmentPath);
            EXPECT_EQ(units[i].user, c.expected[i].user);
        }
    }
}

TEST(SystemdServiceManager, AsksBothManagersForTheirRunningServices) {
    FakeToolRunner tools;
    tools.programs["/usr/bin/systemctl"] =
        [](const QStringList& args) -> std::optional<QByteArray> {
        if (args.contains("--user"))
            return QByteArray("Id=u.service\nMainPID=321\nFragmentPath=/home/u/u.service\n");
        return QByteArray(
            "Id=s.service\nMainPID=12\nExecStart={ path=/opt/s ; argv[]=/opt/s ; }\n");
    };
    const SystemdServiceManager systemd(tools, "/usr/bin/systemctl");
    const QList<UnitFacts> units = systemd.runningUnits();
    ASSERT_EQ(units.size(), 2);
    EXPECT_EQ(units[0].id, "s.service");
    EXPECT_FALSE(units[0].user);
    EXPECT_EQ(units[1].id, "u.service");
    EXPECT_TRUE(units[1].user);
    ASSERT_EQ(tools.calls.size(), 2u);
    const QStringList asked{"show",
                            "--type=service",
                            "--state=running",
                            "-p",
                            "Id,MainPID,ExecStart,ControlGroup,MemoryCurrent,FragmentPath",
                            "*"};
    EXPECT_EQ(tools.calls[0].arguments, asked);
    EXPECT_EQ(tools.calls[1].arguments, QStringList{"--user"} + asked);
}

TEST(SystemdServiceManager, RunsSystemctlWithoutAShell) {
    FakeToolRunner tools;
    tools.programs["/usr/bin/systemctl"] =
        [](const QStringList& args) -> std::optional<QByteArray> {
        if (args.contains("--user")) return QByteArray("Id=u.service\nMainPID=321\n");
        return QByteArray(
            "Id=s.service\nExecStart={ path=/opt/s ; }\nFragmentPath=/etc/s.service\n");
    };
    const SystemdServiceManager systemd(tools, "/usr/bin/systemctl");
    EXPECT_EQ(systemd.jobs(), (QHash<int32_t, QString>{{321, "u.service"}}));
    EXPECT_EQ(systemd.programs(), (QHash<QString, QString>{{"s.service", "/opt/s"}}));
    systemd.stopUserJob(static_cast<uint32_t>(::getuid()), "-rf.service");
    systemd.stopUserJob(static_cast<uint32_t>(::getuid()) + 1, "other.service");
    ASSERT_EQ(tools.calls.size(), 3u);
    EXPECT_EQ(tools.calls[0].arguments, (QStringList{"--user", "show", "--type=service",
                                                     "--state=running", "-p", "Id,MainPID", "*"}));
    EXPECT_EQ(tools.calls[1].arguments, (QStringList{"show", "--type=service", "--all", "-p",
                                                     "Id,ExecStart,FragmentPath", "*"}));
    // "--" keeps a unit named like an option from being read as one.
    // --no-block: the request is queued, the caller's clock does the waiting.
    EXPECT_EQ(tools.calls[2].arguments,
              (QStringList{"--user", "stop", "--no-block", "--", "-rf.service"}));
}

TEST(SystemdServiceManager, SystemctlIsAskedOnlyWhileSystemdIsTheInitProcess) {
    brisolo::testing::TempDir dir;
    const QString mark = dir.filePath("system");
    FakeToolRunner tools;
    tools.answer("/usr/bin/systemctl",
                 "Id=s.service\nMainPID=321\nExecStart={ path=/opt/s ; }\nFragmentPath=/x\n");
    const SystemdServiceManager systemd(tools, "/usr/bin/systemctl", mark);

    EXPECT_TRUE(systemd.jobs().isEmpty());
    EXPECT_TRUE(systemd.programs().isEmpty());
    EXPECT_TRUE(systemd.runningUnits().isEmpty());
    EXPECT_TRUE(tools.calls.empty());

    ASSERT_TRUE(QDir().mkpath(mark));
    EXPECT_EQ(systemd.jobs(), (QHash<int32_t, QString>{{321, "s.service"}}));
    EXPECT_EQ(systemd.programs(), (QHash<QString, QString>{{"s.service", "/opt/s"}}));
    EXPECT_EQ(tools.calls.size(), 2u);
}

TEST(SystemdServiceManager, WithoutARunningManagerTheMapsAreEmpty) {
    FakeToolRunner missing;
    const SystemdServiceManager none(missing, "/nonexistent/systemctl");
    EXPECT_TRUE(none.jobs().isEmpty());
    EXPECT_TRUE(none.programs().isEmpty());
    EXPECT_TRUE(none.runningUnits().isEmpty());
    // This machine's real systemctl has no manager to talk to and fails.
    const PosixToolRunner tools;
    const SystemdServiceManager real(tools);
    EXPECT_TRUE(real.jobs().isEmpty());
    EXPECT_TRUE(real.programs().isEmpty());
    EXPECT_TRUE(real.runningUnits().isEmpty());
}

}  // namespace
}  // namespace brisolo::linux_backend
