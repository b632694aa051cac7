#include "platform/linux/linuxappregistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using testing::TempDir;

TEST(UnescapeUnitName, DecodesOnlyBackslashXAndTwoHexDigits) {
    struct Case {
        const char* name;
        QString unit;
        QString expected;
    };
    const Case cases[] = {
        {"dash", "my\\x2dapp", "my-app"},
        {"upper-case digits", "my\\x2Dapp", "my-app"},
        {"two bytes of one character", "caf\\xc3\\xa9", "café"},
        {"minus sign", "a\\x-1", "a\\x-1"},
        {"plus sign", "a\\x+f", "a\\x+f"},
        {"blank", "a\\x 9", "a\\x 9"},
        {"one digit before a NUL", QString("a\\x5") + QChar(0) + "b",
         QString("a\\x5") + QChar(0) + "b"},
        {"one digit at the end", "a\\x5", "a\\x5"},
        {"not hex", "a\\xg0", "a\\xg0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unescapeUnitName(c.unit), c.expected);
    }
}

TEST(AppIdsFromUnit, ReadTheDesktopConventionForScopesAndServices) {
    struct Case {
        const char* unit;
        QStringList expected;
    };
    const Case cases[] = {
        {"app-gnome-org.gnome.Terminal-4242.scope",
         {"org.gnome.Terminal", "gnome-org.gnome.Terminal"}},
        {"app-flatpak-org.mozilla.firefox-12345.scope",
         {"org.mozilla.firefox", "flatpak-org.mozilla.firefox"}},
        {"app-gnome-org.gnome.Nautilus@a1b2.service",
         {"org.gnome.Nautilus", "gnome-org.gnome.Nautilus"}},
        {"app-kde-my\\x2dapp-99.scope", {"my-app", "kde-my-app"}},
        {"app-firefox-1.scope", {"firefox"}},
        {"app-org.example.Plain.service", {"org.example.Plain"}},
        {"app-gnome-caf\\xc3\\xa9-7.scope", {"café", "gnome-café"}},
        {"app-broken-\\xz1-7.scope", {"\\xz1", "broken-\\xz1"}},
        {"app-1234.scope", {}},
        {"app-.scope", {}},
        {"app-gnome-x.slice", {}},
        {"app.slice", {}},
        {"session-2.scope", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(appIdsFromUnit(QString::fromUtf8(c.unit)), c.expected);
    }
}

TEST(AppUnitFromCgroup, FindsTheInnermostAppUnit) {
    struct Case {
        const char* name;
        const char* cgroup;
        QString expected;
    };
    const Case cases[] = {
        {"unified",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.gnome.Terminal-4242.scope\n",
         "app-gnome-org.gnome.Terminal-4242.scope"},
        {"service below the slice",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.gnome.Nautilus@a1.service\n",
         "app-gnome-org.gnome.Nautilus@a1.service"},
        {"legacy hierarchy",
         "12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/"
         "app.slice/"
         "app-flatpak-org.x.Y-77.scope\n",
         "app-flatpak-org.x.Y-77.scope"},
        {"controller lines do not count", "5:cpu:/app-gnome-x-1.scope\n", ""},
        {"no app", "0::/user.slice/user-1000.slice/session-2.scope\n", ""},
        {"container root", "0::/\n", ""},
        {"garbage", "no colons here\n::\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appUnitFromCgroup(QString::fromUtf8(c.cgroup)), c.expected);
    }
}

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

TEST(LoadDesktopIcon, ReadsAbsolutePathsAndTheHicolorFolders) {
    Desktop d;
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(d.home.filePath("big.png")));
    QDir().mkpath(d.system.filePath("icons/hicolor/48x48/apps"));
    ASSERT_TRUE(image.save(d.system.filePath("icons/hicolor/48x48/apps/org.x.Theme.png")));
    d.home.write("broken.png", "not a png");

    const std::optional<QImage> absolute = loadDesktopIcon(d.home.filePath("big.png"), d.dirs());
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->size(), QSize(36, 36));
    EXPECT_TRUE(loadDesktopIcon("org.x.Theme", d.dirs()));
    EXPECT_FALSE(loadDesktopIcon(d.home.filePath("broken.png"), d.dirs()));
    EXPECT_FALSE(loadDesktopIcon("no-such-icon-anywhere", d.dirs()));
    EXPECT_FALSE(loadDesktopIcon("../escape", d.dirs()));
}

}  // namespace
}  // namespace brisolo::linux_backend
