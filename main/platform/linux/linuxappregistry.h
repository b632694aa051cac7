#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

#include "platform/appregistry.h"
#include "platform/linux/desktopentry.h"
#include "platform/linux/linuxprocessinfo.h"

namespace brisolo::linux_backend {

// Where desktop entries live, after the XDG base-directory rules.
struct XdgDirs {
    QString dataHome;
    QStringList dataDirs;
    QString configHome;
    QStringList configDirs;

    // From XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME and XDG_CONFIG_DIRS, with the
    // XDG base-directory defaults for unset or empty variables.
    static XdgDirs fromEnvironment();
};

// A systemd unit name with its \xNN escapes undone.
QString unescapeUnitName(QStringView name);

// The application ids an app unit may stand for, most likely first: for
// "app-<launcher>-<appid>-<random>.scope" and "app-<launcher>-<appid>@<random>.service"
// the id after the launcher, then the whole middle part (the launcher is optional).
QStringList appIdsFromUnit(QStringView unit);

// The app unit a process runs in, from the text of /proc/PID/cgroup; empty when none.
QString appUnitFromCgroup(QStringView cgroup);

// One desktop entry of a scan with its id (the file name without ".desktop").
struct DesktopApp {
    QString id;
    QString path;
    DesktopEntry entry;
    bool autostartOnly = false;
};

// The desktop entries of one scan, each file read once.
class DesktopCatalog {
public:
    // Reads "applications" under the data dirs (the first of an id wins, subdirectories
    // give "dir-name" ids) and "autostart" under the config dirs.
    static DesktopCatalog load(const XdgDirs& dirs);

    // Adds one entry unless its id is known already; hidden entries count as deleted.
    void add(DesktopApp app);

    const DesktopApp* byId(const QString& id) const;

    // The entry whose TryExec or Exec program is the file `realPath`.
    const DesktopApp* byExecutable(const QString& realPath) const;

    // The folders programs were looked up in ($PATH); empty for a catalog built by hand.
    const QStringList& searchPath() const { return m_searchPath; }

private:
    QStringList m_searchPath;
    QHash<QString, DesktopApp> m_apps;
    QHash<QString, QString> m_idOfExecutable;
};

// What the registry learned about one process of ours.
struct SeenProcess {
    int32_t pid = 0;
    QString executable;  // absolute, as the kernel names it
    QString appUnit;     // empty outside an app scope
};

// The folder an application was installed into, which the bundle rule treats as its
// bundle: the executable's folder, or the one above it when that is a "bin" folder. None
// for system paths and for folders that hold many vendors' programs: `programFolders`
// (the search path), the home folder `home` and top-level folders such as /opt.
std::optional<QString> installFolder(const QString& executable, const QStringList& programFolders,
                                     const QString& home);

// Programs of the desktop session itself (shell, panel, desktop icons, compositor), by
// executable name; they are reported as prohibited so that no scan ever offers them.
const QStringList& sessionPrograms();

// Groups processes into applications: one per app unit, else one per entry matched by
// executable, represented by its lowest pid; ordered by that pid. The bundle path is the
// representative's install folder.
QList<RunningApp> resolveApps(const std::vector<SeenProcess>& processes,
                              const DesktopCatalog& catalog,
                              const std::function<bool(const QString&)>& isPlatformCode,
                              const std::function<std::optional<QImage>(const QString&)>& loadIcon);

// An icon by absolute path, from the icon theme, or from the hicolor and pixmaps folders
// of the data dirs; absent when none can be read.
std::optional<QImage> loadDesktopIcon(const QString& icon, const XdgDirs& dirs);

// The desktop's running applications of our own user, as app scopes and desktop entries
// show them.
class LinuxAppRegistry final : public AppRegistry {
public:
    // Tells by executable path which accessory programs are the platform's own.
    using PlatformCodeRule = std::function<bool(const QString&)>;

    // `processes`, when given, answers the executables (and must outlive this), so that the
    // scans of one table share its readings.
    explicit LinuxAppRegistry(PlatformCodeRule isPlatformCode,
                              XdgDirs dirs = XdgDirs::fromEnvironment(),
                              const LinuxProcessInfo* processes = nullptr);

    QList<RunningApp> runningApps() const override;

    // "org.brisolo.Brisolo".
    std::optional<QString> ownBundleID() const override;

private:
    PlatformCodeRule m_isPlatformCode;
    XdgDirs m_dirs;
    const LinuxProcessInfo* m_processes;
    // Every scan lists the applications anew, but an icon name keeps its picture: decoding
    // themed icons again for each scan of one cleaning would only repeat the work.
    mutable QHash<QString, std::optional<QImage>> m_icons;
};

}  // namespace brisolo::linux_backend
