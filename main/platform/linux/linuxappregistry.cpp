#include "platform/linux/linuxappregistry.h"

#include <unistd.h>

#include <QDir>
#include <algorithm>

#include "platform/linux/appunits.h"
#include "platform/linux/desktopicons.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/packageorigin.h"
#include "platform/linux/readfile.h"

namespace brisolo::linux_backend {

namespace {

QString fileName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

std::optional<QString> installFolder(const QString& executable, const QStringList& programFolders,
                                     const QString& home) {
    if (!executable.startsWith(QLatin1Char('/'))) return std::nullopt;
    for (const QString& prefix : systemPathPrefixes())
        if (executable.startsWith(prefix)) return std::nullopt;
    // The usual program folders count even when $PATH leaves them out.
    static const QStringList usual{
        QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/sbin"),
        QStringLiteral("/usr/bin"),       QStringLiteral("/usr/sbin"),
        QStringLiteral("/bin"),           QStringLiteral("/sbin"),
        QStringLiteral("/usr/games"),     QStringLiteral("/usr/local/games"),
    };
    const auto clean = [](const QString& path) { return QDir::cleanPath(path); };
    QString folder = executable.left(executable.lastIndexOf(QLatin1Char('/')));
    if (usual.contains(folder) || programFolders.contains(folder) ||
        (!home.isEmpty() && folder == clean(home + QLatin1String("/.local/bin"))))
        return std::nullopt;
    if (folder.endsWith(QLatin1String("/bin"))) folder.chop(4);
    // "/opt" or "/home" alone, and the home folder, hold many applications.
    if (folder.count(QLatin1Char('/')) < 2 || (!home.isEmpty() && folder == clean(home)))
        return std::nullopt;
    return folder;
}

const QStringList& sessionPrograms() {
    static const QStringList programs{
        QStringLiteral("gnome-shell"),
        QStringLiteral("gnome-session-binary"),
        QStringLiteral("mutter"),
        QStringLiteral("nautilus-desktop"),
        QStringLiteral("gnome-flashback"),
        QStringLiteral("plasmashell"),
        QStringLiteral("kwin_x11"),
        QStringLiteral("kwin_wayland"),
        QStringLiteral("ksmserver"),
        QStringLiteral("xfce4-panel"),
        QStringLiteral("xfdesktop"),
        QStringLiteral("xfwm4"),
        QStringLiteral("xfce4-session"),
        QStringLiteral("mate-panel"),
        QStringLiteral("marco"),
        QStringLiteral("mate-session"),
        QStringLiteral("cinnamon"),
        QStringLiteral("muffin"),
        QStringLiteral("budgie-panel"),
        QStringLiteral("budgie-wm"),
        QStringLiteral("lxpanel"),
        QStringLiteral("lxqt-panel"),
        QStringLiteral("lxqt-session"),
        QStringLiteral("openbox"),
        QStringLiteral("gala"),
        QStringLiteral("wingpanel"),
    };
    return programs;
}

QList<RunningApp> resolveApps(
    const std::vector<SeenProcess>& processes, const DesktopCatalog& catalog,
    const std::function<bool(const QString&)>& isPlatformCode,
    const std::function<std::optional<QImage>(const QString&)>& loadIcon) {
    struct Group {
        int32_t pid;
        QString executable;
        const DesktopApp* app;
    };
    QHash<QString, Group> groups;
    for (const SeenProcess& process : processes) {
        const DesktopApp* app = nullptr;
        QString key;
        for (const QString& id : appIdsFromUnit(process.appUnit)) {
            if ((app = catalog.byId(id))) {
                key = QLatin1String("unit:") + process.appUnit;
                break;
            }
        }
        if (app == nullptr) {
            app = catalog.byExecutable(process.executable);
            if (app == nullptr) continue;
            key = QLatin1String("entry:") + app->id;
        }
        const auto it = groups.find(key);
        if (it == groups.end()) {
            groups.insert(key, {process.pid, process.executable, app});
        } else if (process.pid < it->pid) {
            *it = {process.pid, process.executable, app};
        }
    }

    QList<Group> ordered(groups.cbegin(), groups.cend());
    std::sort(ordered.begin(), ordered.end(),
              [](const Group& a, const Group& b) { return a.pid < b.pid; });
    QList<RunningApp> apps;
    for (const Group& group : ordered) {
        const DesktopEntry& entry = group.app->entry;
        RunningApp app;
        app.pid = group.pid;
        app.bundleID = group.app->id;
        if (!entry.name.isEmpty()) app.localizedName = entry.name;
        if (!entry.icon.isEmpty() && loadIcon) app.icon = loadIcon(entry.icon);
        app.bundlePath = installFolder(group.executable, catalog.searchPath(), QDir::homePath());
        const bool accessory = group.app->autostartOnly || entry.noDisplay;
        app.activationPolicy = accessory ? ActivationPolicy::accessory : ActivationPolicy::regular;
        // The desktop's own programs are never offered: the session programs by name,
        // background ones when their executable is the platform's.
        if (sessionPrograms().contains(fileName(group.executable)) ||
            (accessory && isPlatformCode && isPlatformCode(group.executable))) {
            app.activationPolicy = ActivationPolicy::prohibited;
        }
        apps.append(std::move(app));
    }
    return apps;
}

LinuxAppRegistry::LinuxAppRegistry(PlatformCodeRule isPlatformCode, XdgDirs dirs,
                                   const LinuxProcessInfo* processes)
    : m_isPlatformCode(std::move(isPlatformCode)),
      m_dirs(std::move(dirs)),
      m_processes(processes) {}

QList<RunningApp> LinuxAppRegistry::runningApps() const {
    const DesktopCatalog catalog = DesktopCatalog::load(m_dirs);
    std::vector<SeenProcess> processes;
    const uid_t ownUid = ::getuid();
    const LinuxProcessInfo own;
    const LinuxProcessInfo& info = m_processes ? *m_processes : own;
    // The processes of the table just read, where there is one: the same moment as the
    // scans of it, without another look through /proc.
    std::optional<std::vector<int32_t>> listed = info.tablePids(ownUid);
    const std::vector<int32_t> pids = listed ? std::move(*listed) : runningPids(ownUid);

    // The desktop lists the applications of its own user only.
    for (const int32_t pid : pids) {
        const std::optional<QByteArray> exe = info.executablePath(pid);
        if (!exe) continue;  // kernel threads, or it has just ended
        const std::string cgroupPath = "/proc/" + std::to_string(pid) + "/cgroup";
        processes.push_back(
            {pid, QString::fromUtf8(*exe),
             appUnitFromCgroup(QString::fromUtf8(
                 readWholeFile(cgroupPath.c_str(), 65536).value_or(QByteArray())))});
    }

    return resolveApps(processes, catalog, m_isPlatformCode, [this](const QString& icon) {
        auto it = m_icons.find(icon);
        if (it == m_icons.end()) it = m_icons.insert(icon, loadDesktopIcon(icon, m_dirs));
        return *it;
    });
}

std::optional<QString> LinuxAppRegistry::ownBundleID() const {
    return QStringLiteral("org.brisolo.Brisolo");
}

}  // namespace brisolo::linux_backend
