// The scans against the real system: real processes, /proc, ps, desktop entries and the
// package database; only the services the scans do not touch are fakes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <memory>

#include "discovery/apptargets.h"
#include "discovery/servicetargets.h"
#include "memory/memory.h"
#include "platform/linux/linuxappregistry.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/packageorigin.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/linux/systemdservices.h"
#include "support/discoveryfixtures.h"
#include "support/fakes.h"
#include "support/tempdir.h"

namespace brisolo {
namespace {

using linux_backend::LinuxAppRegistry;
using linux_backend::XdgDirs;
using testing::HelperProcess;
using testing::TempDir;

const QString kSleeper = QFileInfo(QString::fromLocal8Bit(BRISOLO_SLEEPER)).canonicalFilePath();
const QString kAppSleeper =
    QFileInfo(QString::fromLocal8Bit(BRISOLO_APP_SLEEPER)).canonicalFilePath();
constexpr uint64_t kMiB = 1024 * 1024;

// The real Linux backends behind every interface the scans use.
class RealSystem {
public:
    explicit RealSystem(const XdgDirs& dirs)
        : registry([this](const QString& path) { return isSystemPath(origin, path); }, dirs) {}

    Platform platform() const {
        return {fakes.kernel, tools,         processes,        registry,         services,
                origin,       fakes.control, fakes.appControl, fakes.privileged, fakes.clock};
    }

    testing::FakePlatform fakes;
    linux_backend::PosixToolRunner tools;
    linux_backend::LinuxProcessInfo processes;
    linux_backend::PackageOrigin origin;
    linux_backend::SystemdServiceManager services{tools};
    LinuxAppRegistry registry;
};

struct Desktop {
    TempDir home, config;
    XdgDirs dirs() const { return {home.path(), {}, config.path(), {}}; }
};

const ProcRow* rowOf(const ProcessTable& rows, int pid) {
    for (const ProcRow& row : rows) {
        if (row.pid == pid) return &row;
    }
    return nullptr;
}

TEST(RealScans, FindTheApplicationOfADesktopEntryWithItsChildsMemory) {
    Desktop desktop;
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(Qt::darkCyan);
    ASSERT_TRUE(icon.save(desktop.home.filePath("sleeper.png")));
    desktop.home.write("applications/org.brisolo.TestSleeper.desktop",
                       "[Desktop Entry]\nType=Application\nName=Sleeper\nName[de]=Schl\xc3\xa4"
                       "fer\nExec=" +
                           kAppSleeper.toUtf8() +
                           " %U\nIcon=" + desktop.home.filePath("sleeper.png").toUtf8() + "\n");
    HelperProcess app({kAppSleeper, "24", "16"}, 2);
    ASSERT_TRUE(app.ok());
    ASSERT_EQ(app.pids.size(), 2);

    RealSystem system(desktop.dirs());
    const ProcessTable rows = Memory::processTable(system.tools);
    const QList<AppTarget> targets = scanApps(rows, system.platform());

    const AppTarget* found = nullptr;
    for (const AppTarget& t : targets) {
        if (t.id == app.pid()) found = &t;
        EXPECT_NE(t.id, ::getpid());
    }
    ASSERT_TRUE(found) << "helper " << app.pid() << " not among " << targets.size()
                       << " applications";
    EXPECT_EQ(found->name, QString::fromUtf8("Schl\xc3\xa4"
                                             "fer"));
    EXPECT_EQ(found->bundleID, "org.brisolo.TestSleeper");
    ASSERT_TRUE(found->icon);
    EXPECT_EQ(found->icon->size(), QSize(36, 36));
    const ProcRow* parent = rowOf(rows, app.pids[0] == app.pid() ? app.pids[0] : app.pids[1]);
    const ProcRow* child = rowOf(rows, app.pids[0] == app.pid() ? app.pids[1] : app.pids[0]);
    ASSERT_TRUE(parent && child);
    EXPECT_EQ(found->bytes, parent->rss + child->rss);
    EXPECT_GE(found->bytes, 40 * kMiB);

    // The same processes are the application's, so the service scan leaves them alone.
    for (const ServiceTarget& s : scanServices(rows, system.platform())) {
        EXPECT_FALSE(app.pids.contains(s.id)) << s.name.toStdString();
    }
}

TEST(RealScans, ListALooseHelperOfOursButNotTheSameHelperOfAnotherUser) {
    ASSERT_EQ(linux_backend::PackageOrigin().verdict(kSleeper), OriginVerdict::other);
    HelperProcess ours({kSleeper, "8"});
    HelperProcess nobodys(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kSleeper, "8"});
    ASSERT_TRUE(ours.ok());
    ASSERT_TRUE(nobodys.ok());

    Desktop desktop;
    RealSystem system(desktop.dirs());
    const ProcessTable rows = Memory::processTable(system.tools);
    ASSERT_TRUE(rowOf(rows, nobodys.pid()));
    const QList<ServiceTarget> services = scanServices(rows, system.platform());

    const ServiceTarget* found = nullptr;
    for (const ServiceTarget& s : services) {
        if (s.id == ours.pid()) found = &s;
        EXPECT_NE(s.id, nobodys.pid());
        EXPECT_NE(s.id, ::getpid());
        EXPECT_GT(s.id, 100);
        EXPECT_GT(s.bytes, 0u);
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, ServiceKind::loose());
    EXPECT_EQ(found->detail, kSleeper);
    EXPECT_EQ(found->name, QFileInfo(kSleeper).fileName());
    EXPECT_EQ(found->isRoot, ::getuid() == 0);
    EXPECT_EQ(found->bytes, rowOf(rows, ours.pid())->rss);
    EXPECT_GE(found->bytes, 8 * kMiB);
}

// A copy of `program` at `path`, executable.
QString installCopy(const TempDir& dir, const QString& program, const QString& path) {
    QFile source(program);
    if (!source.open(QIODevice::ReadOnly)) return {};
    const QString copy = dir.write(path, source.readAll());
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(copy).canonicalFilePath();
}

TEST(RealScans, HelpersInARunningApplicationsInstallFolderAreNotOffered) {
    // A temp tree stands in for /opt: the application and a helper in /opt/vendor/app, and
    // the same helper in a folder beside it.
    TempDir tree;
    const QString app = installCopy(tree, kAppSleeper, "opt/vendor/app/app");
    const QString inside = installCopy(tree, kSleeper, "opt/vendor/app/helper");
    const QString beside = installCopy(tree, kSleeper, "opt/vendor/app-tools/helper");
    ASSERT_FALSE(app.isEmpty() || inside.isEmpty() || beside.isEmpty());
    Desktop desktop;
    desktop.home.write(
        "applications/org.brisolo.Installed.desktop",
        "[Desktop Entry]\nType=Application\nName=Installed\nExec=" + app.toUtf8() + "\n");
    auto running = std::make_unique<HelperProcess>(QStringList{app, "4"});
    HelperProcess insideHelper({inside, "4"});
    HelperProcess besideHelper({beside, "4"});
    ASSERT_TRUE(running->ok() && insideHelper.ok() && besideHelper.ok());

    RealSystem system(desktop.dirs());
    const auto offered = [&] {
        QList<int32_t> pids;
        const ProcessTable rows = Memory::processTable(system.tools);
        for (const ServiceTarget& s : scanServices(rows, system.platform())) pids << s.id;
        return pids;
    };
    const QList<int32_t> whileRunning = offered();
    EXPECT_FALSE(whileRunning.contains(running->pid()));
    EXPECT_FALSE(whileRunning.contains(insideHelper.pid())) << "inside the running app's folder";
    EXPECT_TRUE(whileRunning.contains(besideHelper.pid()));

    running.reset();  // the application quits: its helper is a service like any other
    const QList<int32_t> afterwards = offered();
    EXPECT_TRUE(afterwards.contains(insideHelper.pid()));
    EXPECT_TRUE(afterwards.contains(besideHelper.pid()));
}

TEST(RealScans, ProcessesThatEndAfterTheTableDropOut) {
    Desktop desktop;
    desktop.home.write("applications/org.brisolo.TestSleeper.desktop",
                       "[Desktop Entry]\nName=Sleeper\nExec=" + kAppSleeper.toUtf8() + "\n");
    HelperProcess app({kAppSleeper, "1"});
    HelperProcess loose({kSleeper, "1"});
    ASSERT_TRUE(app.ok() && loose.ok());
    RealSystem system(desktop.dirs());
    const ProcessTable rows = Memory::processTable(system.tools);
    const int appPid = app.pid(), loosePid = loose.pid();
    app.stop();
    loose.stop();
    for (const AppTarget& t : scanApps(rows, system.platform())) EXPECT_NE(t.id, appPid);
    for (const ServiceTarget& s : scanServices(rows, system.platform())) EXPECT_NE(s.id, loosePid);
}

}  // namespace
}  // namespace brisolo

int main(int argc, char** argv) {
    // Icons come from the GUI application's platform integration; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
