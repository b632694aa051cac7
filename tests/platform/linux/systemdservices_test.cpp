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
    EXPECT_EQ(tools.calls[2].arguments, (QStringList{"--user", "stop", "--", "-rf.service"}));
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
    // This machine's real systemctl has no manager to talk to and fails.
    const PosixToolRunner tools;
    const SystemdServiceManager real(tools);
    EXPECT_TRUE(real.jobs().isEmpty());
    EXPECT_TRUE(real.programs().isEmpty());
}

}  // namespace
}  // namespace brisolo::linux_backend
