#include "discovery/servicetargets.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace brisolo {
namespace {

using testing::FakePlatform;
using testing::kOwnPid;
using testing::kOwnUid;

RunningApp runningApp(int32_t pid, std::optional<QString> bundle = std::nullopt) {
    RunningApp app;
    app.pid = pid;
    app.bundlePath = std::move(bundle);
    return app;
}

// A platform where pid N runs `exe` as our own user unless told otherwise.
struct Scene {
    FakePlatform fake;
    ProcessTable rows;

    void process(int32_t pid, const QByteArray& exe, uint64_t rss = 4096, uint32_t uid = kOwnUid,
                 int32_t ppid = 1) {
        rows.push_back({pid, ppid, rss, uid});
        if (!exe.isEmpty()) fake.processes.executables.insert(pid, exe);
    }
    QList<ServiceTarget> scan() { return scanServices(rows, fake.platform()); }
};

TEST(ScanServices, DropsWhatIsNotOffered) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> stage;  // stages pid 500 (or the named pid) somehow
        int32_t pid;
        bool listed;
    };
    const Case cases[] = {
        {.name = "plain foreign process",
         .stage = [](Scene& s) { s.process(500, "/opt/vendor/agent"); },
         .pid = 500,
         .listed = true},
        {.name = "pid 100",
         .stage = [](Scene& s) { s.process(100, "/opt/vendor/agent"); },
         .pid = 100,
         .listed = false},
        {.name = "pid 101",
         .stage = [](Scene& s) { s.process(101, "/opt/vendor/agent"); },
         .pid = 101,
         .listed = true},
        {.name = "our own pid",
         .stage = [](Scene& s) { s.process(kOwnPid, "/opt/vendor/agent"); },
         .pid = kOwnPid,
         .listed = false},
        {.name = "no resident memory",
         .stage = [](Scene& s) { s.process(500, "/opt/vendor/agent", 0); },
         .pid = 500,
         .listed = false},
        {.name = "exited before the lookup",
         .stage = [](Scene& s) { s.process(500, ""); },
         .pid = 500,
         .listed = false},
        {.name = "system path",
         .stage = [](Scene& s) { s.process(500, "/usr/libexec/agent"); },
         .pid = 500,
         .listed = false},
        {.name = "origin cannot be evaluated",
         .stage =
             [](Scene& s) {
                 s.process(500, "/opt/vendor/agent");
                 s.fake.origin.verdicts.insert("/opt/vendor/agent", OriginVerdict::cannotEvaluate);
             },
         .pid = 500,
         .listed = false},
        {.name = "package-owned outside prefixes",
         .stage =
             [](Scene& s) {
                 s.process(500, "/opt/vendor/agent");
                 s.fake.origin.verdicts.insert("/opt/vendor/agent", OriginVerdict::platform);
             },
         .pid = 500,
         .listed = false},
        {.name = "another user",
         .stage = [](Scene& s) { s.process(500, "/opt/vendor/agent", 4096, 502); },
         .pid = 500,
         .listed = false},
        {.name = "root",
         .stage = [](Scene& s) { s.process(500, "/opt/vendor/agent", 4096, 0); },
         .pid = 500,
         .listed = true},
        {.name = "is a running application",
         .stage =
             [](Scene& s) {
                 s.process(500, "/opt/vendor/app");
                 s.fake.apps.apps = {runningApp(500)};
             },
         .pid = 500,
         .listed = false},
        {.name = "child of a running application",
         .stage =
             [](Scene& s) {
                 s.process(600, "/opt/vendor/app");
                 s.process(500, "/opt/vendor/helper", 4096, kOwnUid, 600);
                 s.fake.apps.apps = {runningApp(600)};
             },
         .pid = 500,
         .listed = false},
        {.name = "inside a running application's bundle",
         .stage =
             [](Scene& s) {
                 s.process(500, "/Applications/Foo.app/Contents/MacOS/agent");
                 s.fake.apps.apps = {runningApp(900, "/Applications/Foo.app")};
             },
         .pid = 500,
         .listed = false},
        {.name = "inside a running application's install folder",
         .stage =
             [](Scene& s) {
                 s.process(500, "/opt/vendor/app/crash-reporter");
                 s.fake.apps.apps = {runningApp(900, "/opt/vendor/app")};
             },
         .pid = 500,
         .listed = false},
        {.name = "beside the install folder, not in it",
         .stage =
             [](Scene& s) {
                 s.process(500, "/opt/vendor/app-updater/agent");
                 s.fake.apps.apps = {runningApp(900, "/opt/vendor/app")};
             },
         .pid = 500,
         .listed = true},
        {.name = "inside the bundle of an app that does not run",
         .stage =
             [](Scene& s) {
                 s.process(500, "/Applications/Foo.app/Contents/MacOS/agent");
                 s.fake.apps.apps = {runningApp(900, "/Applications/Bar.app")};
             },
         .pid = 500,
         .listed = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.stage(scene);
        bool found = false;
        for (const ServiceTarget& s : scene.scan()) found = found || s.id == c.pid;
        EXPECT_EQ(found, c.listed);
    }
}

TEST(ScanServices, AsksTheOriginOnlyAfterTheCheapTestsAndBeforeTheUidTest) {
    Scene scene;
    scene.process(50, "/opt/low/agent");
    scene.process(500, "/opt/empty/agent", 0);
    scene.process(501, "/usr/bin/tool");
    scene.process(502, "/opt/other/agent", 4096, 777);
    scene.scan();
    EXPECT_EQ(scene.fake.origin.asked, QStringList{"/opt/other/agent"});
}

TEST(ScanServices, ClassifiesAndNamesByWhatTheServiceManagerKnows) {
    struct Case {
        const char* name;
        QByteArray exe;
        QHash<int32_t, QString> jobs;
        QHash<QString, QString> programs;
        ServiceKind kind;
        QString serviceName;
        QString detail;
    };
    const Case cases[] = {
        {"interpreter under a label",
         "/usr/local/bin/node",
         {{500, "com.vendor.sync"}},
         {},
         ServiceKind::userAgent("com.vendor.sync"),
         "com.vendor.sync",
         "/usr/local/bin/node"},
        {"interpreter without a job",
         "/usr/local/bin/node",
         {},
         {},
         ServiceKind::loose(),
         "node",
         "/usr/local/bin/node"},
        {"plain program under a label",
         "/opt/vendor/syncd",
         {{500, "com.vendor.sync"}},
         {},
         ServiceKind::userAgent("com.vendor.sync"),
         "syncd",
         "com.vendor.sync"},
        {"program of a job definition",
         "/opt/vendor/daemon",
         {},
         {{"com.vendor.daemon", "/opt/vendor/daemon"}},
         ServiceKind::systemDaemon("com.vendor.daemon"),
         "daemon",
         "com.vendor.daemon"},
        {"the user's job wins over a definition",
         "/opt/vendor/daemon",
         {{500, "user.job"}},
         {{"com.vendor.daemon", "/opt/vendor/daemon"}},
         ServiceKind::userAgent("user.job"),
         "daemon",
         "user.job"},
        {"interpreter names are case-sensitive",
         "/opt/bin/Node",
         {{500, "x.job"}},
         {},
         ServiceKind::userAgent("x.job"),
         "Node",
         "x.job"},
        {"bundle executables are named after the bundle",
         "/Applications/Foo.app/Contents/MacOS/agent",
         {},
         {},
         ServiceKind::loose(),
         "Foo",
         "/Applications/Foo.app/Contents/MacOS/agent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.process(500, c.exe, 8192, 0);
        scene.fake.services.jobMap = c.jobs;
        scene.fake.services.programMap = c.programs;
        const QList<ServiceTarget> services = scene.scan();
        ASSERT_EQ(services.size(), 1);
        const ServiceTarget& s = services[0];
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.name, c.serviceName);
        EXPECT_EQ(s.detail, c.detail);
        EXPECT_TRUE(s.isRoot);
        EXPECT_EQ(s.bytes, 8192u);
        EXPECT_TRUE(s.selected);
    }
}

UnitFacts unitFacts(const QString& id, int32_t pid, const QString& file, const QStringList& argv,
                    bool user = false) {
    UnitFacts unit;
    unit.id = id;
    unit.mainPid = pid;
    unit.fragmentPath = file;
    unit.program = argv.value(0);
    unit.arguments = argv;
    unit.user = user;
    return unit;
}

// The origin of this machine in small: the package database owns these files.
void packaged(Scene& s, std::initializer_list<const char*> paths) {
    for (const char* p : paths) s.fake.origin.verdicts.insert(p, OriginVerdict::platform);
}

TEST(JudgeUnit, ByItsFileAndWhatItRuns) {
    struct Case {
        const char* name;
        UnitFacts unit;
        UnitVerdict::Case verdict;
        QString program;
        bool interpreted;
    };
    const QString etc = "/etc/systemd/system/x.service";
    const Case cases[] = {
        {"a vendor's unit and program",
         unitFacts("x.service", 500, etc, {"/opt/vendor/bin/agent", "-d"}),
         UnitVerdict::Case::offered, "/opt/vendor/bin/agent", false},
        {"packaged unit, vendor program",
         unitFacts("x.service", 500, "/lib/systemd/system/x.service", {"/opt/vendor/bin/agent"}),
         UnitVerdict::Case::platform,
         {},
         false},
        {"packaged unit under /usr/lib",
         unitFacts("x.service", 500, "/usr/lib/systemd/system/x.service", {"/opt/x"}),
         UnitVerdict::Case::platform,
         {},
         false},
        {"own unit running a packaged daemon",
         unitFacts("x.service", 500, etc, {"/usr/sbin/sshd", "-D"}), UnitVerdict::Case::platform,
         "/usr/sbin/sshd", false},
        {"own unit running the system's python on a script",
         unitFacts("x.service", 500, etc, {"/usr/bin/python3", "-u", "/srv/app/main.py", "--x"}),
         UnitVerdict::Case::offered, "/srv/app/main.py", true},
        {"versioned interpreter",
         unitFacts("x.service", 500, etc, {"/usr/bin/python3.11", "/srv/a.py"}),
         UnitVerdict::Case::offered, "/srv/a.py", true},
        {"node on a relative script stays the program",
         unitFacts("x.service", 500, etc, {"/usr/bin/node", "app.js"}), UnitVerdict::Case::offered,
         "/usr/bin/node", true},
        {"a user unit in the home folder",
         unitFacts("x.service", 500, "/home/u/.config/systemd/user/x.service",
                   {"/usr/bin/node", "/home/u/app.js"}, true),
         UnitVerdict::Case::offered, "/home/u/app.js", true},
        {"transient unit",
         unitFacts("run-1.service", 500, "/run/systemd/transient/run-1.service", {"/opt/x"}),
         UnitVerdict::Case::noUnitFile,
         {},
         false},
        {"generated unit",
         unitFacts("g.service", 500, "/run/systemd/generator.late/g.service", {"/opt/x"}),
         UnitVerdict::Case::noUnitFile,
         {},
         false},
        {"no unit file",
         unitFacts("x.service", 500, "", {"/opt/x"}),
         UnitVerdict::Case::noUnitFile,
         {},
         false},
        {"relative unit file",
         unitFacts("x.service", 500, "x.service", {"/opt/x"}),
         UnitVerdict::Case::noUnitFile,
         {},
         false},
        {"no program",
         unitFacts("x.service", 500, etc, {}),
         UnitVerdict::Case::noUnitFile,
         {},
         false},
    };
    Scene scene;
    packaged(scene, {"/lib/systemd/system/x.service"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnitVerdict v = judgeUnit(c.unit, scene.fake.origin);
        EXPECT_EQ(v.verdict, c.verdict);
        if (v.verdict == UnitVerdict::Case::offered) {
            EXPECT_EQ(v.program, c.program);
            EXPECT_EQ(v.interpreted, c.interpreted);
        }
    }
}

TEST(ScanServices, UnitsAreJudgedByWhatTheServiceManagerSays) {
    // A normal user cannot read /proc/PID/exe of a root process: none of the root rows has
    // an executable here, as on the real system.
    Scene scene;
    scene.process(500, "", 30000, 0);              // vendor-agent.service, root
    scene.process(510, "", 20000, 0);              // its worker child
    scene.process(520, "", 8000, 0);               // cron.service, packaged
    scene.process(530, "/usr/bin/python3", 6000);  // the user's own python unit
    scene.process(540, "", 4000, 0);               // a root process no unit owns
    scene.process(550, "", 1000, 0);               // a root unit running a packaged program
    scene.rows[1].ppid = 500;
    packaged(scene, {"/lib/systemd/system/cron.service", "/usr/sbin/cron"});
    UnitFacts vendor =
        unitFacts("vendor-agent.service", 500, "/etc/systemd/system/vendor-agent.service",
                  {"/opt/vendor/bin/vendor-agent"});
    vendor.memoryCurrent = 104u << 20;
    scene.fake.services.units = {
        vendor,
        unitFacts("cron.service", 520, "/lib/systemd/system/cron.service",
                  {"/usr/sbin/cron", "-f"}),
        unitFacts("sync.service", 530, "/home/u/.config/systemd/user/sync.service",
                  {"/usr/bin/python3", "/home/u/sync/sync.py"}, true),
        unitFacts("wrap.service", 550, "/etc/systemd/system/wrap.service", {"/usr/sbin/cron"}),
    };
    const QList<ServiceTarget> services = scene.scan();
    ASSERT_EQ(services.size(), 2);
    EXPECT_EQ(services[0].id, 500);
    EXPECT_EQ(services[0].kind, ServiceKind::systemDaemon("vendor-agent.service"));
    EXPECT_EQ(services[0].name, "vendor-agent");
    EXPECT_EQ(services[0].detail, "vendor-agent.service");
    EXPECT_TRUE(services[0].isRoot);
    EXPECT_EQ(services[0].bytes, 104u << 20);  // the unit's whole charge, its child's too
    EXPECT_EQ(services[1].id, 530);
    EXPECT_EQ(services[1].kind, ServiceKind::userAgent("sync.service"));
    EXPECT_EQ(services[1].name, "sync.service");
    EXPECT_EQ(services[1].detail, "/home/u/sync/sync.py");
    EXPECT_EQ(services[1].bytes, 6000u);  // no accounting: the process's own
}

TEST(ScanServices, NeverOffersBrisoloItself) {
    Scene scene;
    scene.fake.processes.executables.insert(kOwnPid, "/home/u/build/brisolo-window");
    scene.fake.processes.own =
        std::vector<QByteArray>{"/home/u/build/brisolo-window", "/home/u/build/brisolo"};
    scene.process(600, "/home/u/build/brisolo");         // the agent, beside the window
    scene.process(605, "/home/u/build/brisolo-window");  // a window of an older agent
    scene.process(610, "");                              // a unit that runs it
    scene.process(620, "/opt/vendor/agent");
    scene.fake.services.units = {unitFacts("brisolo.service", 610,
                                           "/home/u/.config/systemd/user/brisolo.service",
                                           {"/home/u/build/brisolo"}, true)};
    const QList<ServiceTarget> services = scene.scan();
    ASSERT_EQ(services.size(), 1);
    EXPECT_EQ(services[0].id, 620);
}

TEST(ScanServices, SortsLargestFirstKeepingTableOrderOnTies) {
    Scene scene;
    scene.process(510, "/opt/a", 100);
    scene.process(520, "/opt/b", 300);
    scene.process(530, "/opt/c", 100);
    QList<int32_t> ids;
    for (const ServiceTarget& s : scene.scan()) ids << s.id;
    EXPECT_EQ(ids, (QList<int32_t>{520, 510, 530}));
}

TEST(ServiceKind, LabelsCountOnlyForLabelledCases) {
    EXPECT_EQ(ServiceKind::userAgent("a"), ServiceKind::userAgent("a"));
    EXPECT_NE(ServiceKind::userAgent("a"), ServiceKind::userAgent("b"));
    EXPECT_NE(ServiceKind::userAgent("a"), ServiceKind::systemDaemon("a"));
    EXPECT_EQ(ServiceKind::loose(), ServiceKind::loose());
    ServiceTarget a;
    a.id = 1;
    a.name = "x";
    ServiceTarget b = a;
    b.name = "y";
    b.bytes = 5;
    EXPECT_EQ(a, b);
    b.selected = false;
    EXPECT_NE(a, b);
}

TEST(InterpreterNames, AreTheTwelveNames) {
    EXPECT_EQ(interpreterNames(),
              (QSet<QString>{"node", "python", "python3", "ruby", "perl", "java", "bash", "sh",
                             "zsh", "deno", "bun", "electron"}));
}

TEST(BundlePathAndDisplayName, FollowTheFirstBundleMarker) {
    struct Case {
        const char* path;
        std::optional<QString> bundle;
        QString display;
    };
    const Case cases[] = {
        {"/Applications/Foo.app/Contents/MacOS/agent", QString("/Applications/Foo.app"), "Foo"},
        {"/A/Outer.app/Contents/Inner.app/Contents/MacOS/x", QString("/A/Outer.app"), "Outer"},
        {"/opt/bin/tool", std::nullopt, "tool"},
        {"/opt/bin/dir/", std::nullopt, "dir"},
        {"/opt/Foo.APP/x", std::nullopt, "x"},
        {"/opt/Foo.app/bin/x", QString("/opt/Foo.app"), "x"},
        {"tool", std::nullopt, "tool"},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(bundlePath(c.path), c.bundle);
        EXPECT_EQ(displayName(c.path), c.display);
    }
}

TEST(AppTreePids, AreTheAppsAndEveryProcessBelowThem) {
    FakePlatform fake;
    fake.apps.apps = {runningApp(600), runningApp(9999)};
    const ProcessTable rows{{600, 1, 1, 0}, {601, 600, 1, 0}, {602, 601, 1, 0}, {700, 1, 1, 0}};
    EXPECT_EQ(appTreePids(rows, fake.platform()), (QSet<int32_t>{600, 601, 602, 9999}));
}

}  // namespace
}  // namespace brisolo
