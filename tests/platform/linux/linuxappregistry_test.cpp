#include "platform/linux/linuxappregistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using testing::TempDir;

struct Desktop {
    TempDir home, system, config;
    XdgDirs dirs() const { return {home.path(), {system.path()}, config.path(), {}}; }
};

TEST(DesktopCatalog, FollowsPrecedenceAndMatchesExecutables) {
    Desktop d;
    const QString tool = d.system.write("bin/tool", "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
    d.home.write("applications/org.x.Shadowed.desktop",
                 "[Desktop Entry]\nType=Application\nName=Home\n");
    d.system.write("applications/org.x.Shadowed.desktop",
                   "[Desktop Entry]\nType=Application\nName=System\n");
    d.home.write("applications/org.x.Deleted.desktop", "[Desktop Entry]\nHidden=true\n");
    d.system.write("applications/org.x.Deleted.desktop", "[Desktop Entry]\nName=Still here\n");
    d.system.write("applications/kde/org.x.Nested.desktop", "[Desktop Entry]\nName=Nested\n");
    d.system.write("applications/org.x.Link.desktop", "[Desktop Entry]\nType=Link\nName=Web\n");
    d.system.write("applications/org.x.Tool.desktop",
                   "[Desktop Entry]\nName=Tool\nExec=\"" + tool.toUtf8() + "\" %F\n");
    d.system.write("applications/org.x.Script.desktop",
                   "[Desktop Entry]\nName=Script\nExec=sh -c tool\n");
    d.config.write("autostart/org.x.Tray.desktop", "[Desktop Entry]\nName=Tray\nExec=/opt/tray\n");
    d.config.write("autostart/org.x.Tool.desktop", "[Desktop Entry]\nName=Autostarted tool\n");

    const DesktopCatalog catalog = DesktopCatalog::load(d.dirs());
    ASSERT_TRUE(catalog.byId("org.x.Shadowed"));
    EXPECT_EQ(catalog.byId("org.x.Shadowed")->entry.name, "Home");
    EXPECT_FALSE(catalog.byId("org.x.Deleted"));
    ASSERT_TRUE(catalog.byId("kde-org.x.Nested"));
    EXPECT_FALSE(catalog.byId("org.x.Link"));
    ASSERT_TRUE(catalog.byExecutable(tool));
    EXPECT_EQ(catalog.byExecutable(tool)->id, "org.x.Tool");
    EXPECT_FALSE(catalog.byId("org.x.Tool")->autostartOnly);
    ASSERT_TRUE(catalog.byId("org.x.Tray"));
    EXPECT_TRUE(catalog.byId("org.x.Tray")->autostartOnly);
    EXPECT_FALSE(catalog.byExecutable(QFileInfo("/bin/sh").canonicalFilePath()));
    EXPECT_FALSE(catalog.byExecutable("/bin/sh"));
}

TEST(ResolveApps, GroupsProcessesIntoApplications) {
    DesktopCatalog catalog;
    const auto entry = [](const char* name, bool noDisplay = false) {
        DesktopEntry e;
        e.name = QString::fromUtf8(name);
        e.noDisplay = noDisplay;
        e.icon = "icon-" + e.name;
        return e;
    };
    catalog.add(
        {"org.x.Term", "/usr/share/applications/org.x.Term.desktop", entry("Terminal"), false});
    catalog.add(
        {"org.x.Tray", "/usr/share/applications/org.x.Tray.desktop", entry("Tray", true), false});
    catalog.add(
        {"org.x.Own", "/usr/share/applications/org.x.Own.desktop", entry("Own", true), false});
    catalog.add({"org.x.Auto", "/etc/xdg/autostart/org.x.Auto.desktop", entry(""), true});
    catalog.add(
        {"org.x.Shell", "/usr/share/applications/org.x.Shell.desktop", entry("Shell"), false});
    const std::vector<SeenProcess> processes{
        {900, "/opt/term/term", "app-gnome-org.x.Term-1.scope"},
        {901, "/opt/term/helper", "app-gnome-org.x.Term-1.scope"},
        {950, "/opt/term/term", "app-gnome-org.x.Term-2.scope"},  // a second window of its own
        {800, "/opt/tray/tray", "app-gnome-org.x.Tray-5.scope"},
        {700, "/usr/libexec/own-helper", "app-gnome-org.x.Own-6.scope"},
        {600, "/opt/auto/auto", "app-org.x.Auto@3.service"},
        {500, "/usr/bin/gnome-shell", "app-gnome-org.x.Shell-9.scope"},
        {400, "/opt/unknown", "app-gnome-org.x.Unknown-9.scope"},
        {300, "/opt/plain", ""},
    };
    QStringList platformAsked;
    const QList<RunningApp> apps = resolveApps(
        processes, catalog,
        [&](const QString& path) {
            platformAsked << path;
            return path.startsWith("/usr/");
        },
        [](const QString& icon) {
            return icon == "icon-Terminal"
                       ? std::optional<QImage>(QImage(4, 4, QImage::Format_RGB32))
                       : std::nullopt;
        });

    struct Expected {
        int32_t pid;
        QString id;
        std::optional<QString> name;
        ActivationPolicy policy;
        std::optional<QString> bundle;
    };
    const QList<Expected> expected{
        {500, "org.x.Shell", "Shell", ActivationPolicy::prohibited, std::nullopt},
        {600, "org.x.Auto", std::nullopt, ActivationPolicy::accessory, "/opt/auto"},
        {700, "org.x.Own", "Own", ActivationPolicy::prohibited, std::nullopt},
        {800, "org.x.Tray", "Tray", ActivationPolicy::accessory, "/opt/tray"},
        {900, "org.x.Term", "Terminal", ActivationPolicy::regular, "/opt/term"},
        {950, "org.x.Term", "Terminal", ActivationPolicy::regular, "/opt/term"},
    };
    ASSERT_EQ(apps.size(), expected.size());
    for (qsizetype i = 0; i < apps.size(); ++i) {
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(apps[i].pid, expected[i].pid);
        EXPECT_EQ(apps[i].bundleID, expected[i].id);
        EXPECT_EQ(apps[i].localizedName, expected[i].name);
        EXPECT_EQ(apps[i].activationPolicy, expected[i].policy);
        EXPECT_FALSE(apps[i].terminated);
        EXPECT_EQ(apps[i].bundlePath, expected[i].bundle);
    }
    EXPECT_TRUE(apps[4].icon);
    EXPECT_FALSE(apps[3].icon);
    // Regular applications are offered whoever made them: only accessory ones are checked.
    EXPECT_FALSE(platformAsked.contains("/opt/term/term"));
}

TEST(InstallFolder, IsTheApplicationsOwnFolderNeverASharedOne) {
    struct Case {
        const char* name;
        QString executable;
        std::optional<QString> folder;
    };
    const Case cases[] = {
        {"vendor and application", "/opt/google/chrome/chrome", "/opt/google/chrome"},
        {"application folder alone", "/opt/zoom/zoom", "/opt/zoom"},
        {"bin folder of its own", "/opt/vendor/app/bin/app", "/opt/vendor/app"},
        {"below the home folder", "/home/ann/apps/editor/editor", "/home/ann/apps/editor"},
        {"system path", "/usr/lib/firefox/firefox", std::nullopt},
        {"program folder", "/usr/local/bin/tool", std::nullopt},
        {"folder on the search path", "/srv/tools/tool", std::nullopt},
        {"user's program folder", "/home/ann/.local/bin/tool", std::nullopt},
        {"straight in a top-level folder", "/opt/tool", std::nullopt},
        {"top-level bin folder", "/opt/bin/tool", std::nullopt},
        {"home folder", "/home/ann/tool", std::nullopt},
        {"home bin folder off the search path", "/home/ann/bin/tool", std::nullopt},
        {"relative", "bin/tool", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(installFolder(c.executable, {"/srv/tools"}, "/home/ann"), c.folder);
    }
}

TEST(ResolveApps, MatchesExecutablesOnceAnAppHasNoScope) {
    Desktop d;
    const QString program = d.system.write("bin/editor", "x");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    d.system.write("applications/org.x.Editor.desktop",
                   "[Desktop Entry]\nName=Editor\nExec=" + program.toUtf8() + "\n");
    const DesktopCatalog catalog = DesktopCatalog::load(d.dirs());
    const std::vector<SeenProcess> processes{
        {720, program, ""}, {710, program, ""}, {730, "/opt/other", ""}};
    const QList<RunningApp> apps = resolveApps(processes, catalog, {}, {});
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].pid, 710);
    EXPECT_EQ(apps[0].bundleID, "org.x.Editor");
}

}  // namespace
}  // namespace brisolo::linux_backend
