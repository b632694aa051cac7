#include "platform/linux/linuxappregistry.h"

#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <algorithm>

#include "platform/codeorigin.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/readfile.h"

namespace brisolo::linux_backend {

namespace {

constexpr int kIconPixels = 36;
// Desktop entries are small; a larger file is not one.
constexpr qint64 kMaxEntryBytes = 256 * 1024;
constexpr qint64 kMaxIconBytes = 8 * 1024 * 1024;

QStringList absoluteDirs(const QByteArray& value, const QStringList& fallback) {
    QStringList dirs;
    for (const QString& dir :
         QString::fromLocal8Bit(value).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // The base-directory rules: relative entries are invalid and ignored.
        if (dir.startsWith(QLatin1Char('/'))) dirs << dir;
    }
    return dirs.isEmpty() ? fallback : dirs;
}

QString absoluteDir(const QByteArray& value, const QString& fallback) {
    const QString dir = QString::fromLocal8Bit(value);
    return dir.startsWith(QLatin1Char('/')) ? dir : fallback;
}

QString fileName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Programs that start other programs: matching on them would make every script an
// application.
bool isLauncher(const QString& name) {
    static const QStringList launchers{
        QStringLiteral("env"),        QStringLiteral("flatpak"),     QStringLiteral("snap"),
        QStringLiteral("sh"),         QStringLiteral("bash"),        QStringLiteral("dash"),
        QStringLiteral("zsh"),        QStringLiteral("fish"),        QStringLiteral("sudo"),
        QStringLiteral("pkexec"),     QStringLiteral("xdg-open"),    QStringLiteral("gio"),
        QStringLiteral("exo-open"),   QStringLiteral("kioclient"),   QStringLiteral("kioclient5"),
        QStringLiteral("gtk-launch"), QStringLiteral("systemd-run"), QStringLiteral("dbus-send"),
        QStringLiteral("gdbus"),      QStringLiteral("python"),      QStringLiteral("perl"),
        QStringLiteral("ruby"),       QStringLiteral("node"),        QStringLiteral("nodejs"),
        QStringLiteral("java"),       QStringLiteral("electron"),    QStringLiteral("deno"),
        QStringLiteral("bun"),        QStringLiteral("lua"),         QStringLiteral("wine"),
        QStringLiteral("mono"),       QStringLiteral("gjs"),
    };
    QString base = name;
    // python3.11, lua5.4, electron25: the version does not make it another program.
    while (!base.isEmpty() && (base.back().isDigit() || base.back() == QLatin1Char('.')))
        base.chop(1);
    return launchers.contains(name) || launchers.contains(base);
}

QString resolveProgram(const QString& program, const QStringList& searchPath) {
    if (program.startsWith(QLatin1Char('/'))) return QFileInfo(program).canonicalFilePath();
    if (program.contains(QLatin1Char('/'))) return {};  // relative to nothing we know
    for (const QString& dir : searchPath) {
        const QFileInfo candidate(dir + QLatin1Char('/') + program);
        if (candidate.isFile() && candidate.isExecutable()) return candidate.canonicalFilePath();
    }
    return {};
}

std::optional<DesktopEntry> readEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes) return std::nullopt;
    return parseDesktopEntry(file.read(kMaxEntryBytes));
}

std::optional<QImage> readImage(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxIconBytes) return std::nullopt;
    QImageReader reader(path);
    reader.setScaledSize(QSize(kIconPixels, kIconPixels));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace

XdgDirs XdgDirs::fromEnvironment() {
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    XdgDirs dirs;
    dirs.dataHome = absoluteDir(qgetenv("XDG_DATA_HOME"), home + QLatin1String("/.local/share"));
    dirs.dataDirs = absoluteDirs(qgetenv("XDG_DATA_DIRS"), {QStringLiteral("/usr/local/share"),
                                                            QStringLiteral("/usr/share")});
    dirs.configHome = absoluteDir(qgetenv("XDG_CONFIG_HOME"), home + QLatin1String("/.config"));
    dirs.configDirs = absoluteDirs(qgetenv("XDG_CONFIG_DIRS"), {QStringLiteral("/etc/xdg")});
    return dirs;
}

QString unescapeUnitName(QStringView name) {
    // systemd writes exactly "\\x" and two hex digits; anything else stands as written
    // (a number parser would also take signs, blanks and one digit).
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    QByteArray bytes;
    const QByteArray raw = name.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            const int high = hex(raw[i + 2]);
            const int low = hex(raw[i + 3]);
            if (high >= 0 && low >= 0) {
                bytes.append(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        bytes.append(raw[i]);
    }
    return QString::fromUtf8(bytes);
}

QStringList appIdsFromUnit(QStringView unit) {
    if (!unit.startsWith(QLatin1String("app-"))) return {};
    QStringView middle;
    if (unit.endsWith(QLatin1String(".scope"))) {
        const QStringView body = unit.mid(4, unit.size() - 4 - 6);
        const qsizetype dash = body.lastIndexOf(QLatin1Char('-'));
        if (dash <= 0) return {};
        middle = body.left(dash);
    } else if (unit.endsWith(QLatin1String(".service"))) {
        const QStringView body = unit.mid(4, unit.size() - 4 - 8);
        const qsizetype at = body.lastIndexOf(QLatin1Char('@'));
        middle = at < 0 ? body : body.left(at);
    } else {
        return {};
    }
    if (middle.isEmpty()) return {};
    QStringList ids;
    // Escaped dashes are "\x2d", so a plain "-" can only end the launcher's name.
    if (const qsizetype dash = middle.indexOf(QLatin1Char('-'));
        dash > 0 && dash + 1 < middle.size()) {
        ids << unescapeUnitName(middle.mid(dash + 1));
    }
    ids << unescapeUnitName(middle);
    return ids;
}

QString appUnitFromCgroup(QStringView cgroup) {
    for (QStringView line : cgroup.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "0::/path" on the unified hierarchy, "N:name=systemd:/path" on the legacy one.
        const qsizetype first = line.indexOf(QLatin1Char(':'));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(':'), first + 1);
        if (second < 0) continue;
        const QStringView controllers = line.mid(first + 1, second - first - 1);
        if (!controllers.isEmpty() && controllers != QLatin1String("name=systemd")) continue;
        const QList<QStringView> parts =
            line.mid(second + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
            if (!appIdsFromUnit(*it).isEmpty()) return it->toString();
        }
    }
    return {};
}

DesktopCatalog DesktopCatalog::load(const XdgDirs& dirs) {
    DesktopCatalog catalog;
    const QStringList& searchPath = catalog.m_searchPath = absoluteDirs(
        qgetenv("PATH"),
        {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    const auto addDir = [&](const QString& root, bool autostart) {
        const QString base = QDir::cleanPath(root);
        QDirIterator it(base, {QStringLiteral("*.desktop")}, QDir::Files,
                        autostart ? QDirIterator::NoIteratorFlags : QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = path.mid(base.size() + 1);
            id.chop(8);  // ".desktop"
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (catalog.m_apps.contains(id)) continue;
            const std::optional<DesktopEntry> entry = readEntry(path);
            if (!entry) continue;
            DesktopApp app{id, path, *entry, autostart};
            catalog.add(std::move(app));
            const DesktopApp* added = catalog.byId(id);
            if (added == nullptr) continue;
            for (const QString& program : entryPrograms(added->entry)) {
                const QString real = resolveProgram(program, searchPath);
                if (real.isEmpty() || isLauncher(fileName(real))) continue;
                if (!catalog.m_idOfExecutable.contains(real))
                    catalog.m_idOfExecutable.insert(real, id);
            }
        }
    };
    // Directory order is precedence order: the first entry of an id hides the rest.
    addDir(dirs.dataHome + QLatin1String("/applications"), false);
    for (const QString& dir : dirs.dataDirs) addDir(dir + QLatin1String("/applications"), false);
    addDir(dirs.configHome + QLatin1String("/autostart"), true);
    for (const QString& dir : dirs.configDirs) addDir(dir + QLatin1String("/autostart"), true);
    return catalog;
}

void DesktopCatalog::add(DesktopApp app) {
    if (m_apps.contains(app.id)) return;
    const QString id = app.id;
    m_apps.insert(id, std::move(app));
}

const DesktopApp* DesktopCatalog::byId(const QString& id) const {
    const auto it = m_apps.constFind(id);
    if (it == m_apps.cend()) return nullptr;
    const DesktopEntry& entry = it->entry;
    if (entry.hidden) return nullptr;
    if (!entry.type.isEmpty() && entry.type != QLatin1String("Application")) return nullptr;
    return &*it;
}

const DesktopApp* DesktopCatalog::byExecutable(const QString& realPath) const {
    const auto it = m_idOfExecutable.constFind(realPath);
    return it == m_idOfExecutable.cend() ? nullptr : byId(*it);
}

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

std::optional<QImage> loadDesktopIcon(const QString& icon, const XdgDirs& dirs) {
    if (icon.startsWith(QLatin1Char('/'))) return readImage(icon);
    if (icon.contains(QLatin1Char('/'))) return std::nullopt;
    // Themes need the GUI application's platform integration.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        const QIcon themed = QIcon::fromTheme(icon);
        if (!themed.isNull()) {
            QImage image = themed.pixmap(QSize(kIconPixels, kIconPixels)).toImage();
            if (!image.isNull()) return image;
        }
    }
    static const QStringList sizes{QStringLiteral("48x48"),   QStringLiteral("64x64"),
                                   QStringLiteral("128x128"), QStringLiteral("256x256"),
                                   QStringLiteral("32x32"),   QStringLiteral("scalable")};
    static const QStringList suffixes{QStringLiteral(".png"), QStringLiteral(".svg"),
                                      QStringLiteral(".xpm")};
    QStringList roots{dirs.dataHome};
    roots << dirs.dataDirs;
    for (const QString& root : roots) {
        for (const QString& size : sizes) {
            for (const QString& suffix : suffixes) {
                if (auto image = readImage(root + QLatin1String("/icons/hicolor/") + size +
                                           QLatin1String("/apps/") + icon + suffix)) {
                    return image;
                }
            }
        }
        for (const QString& suffix : suffixes) {
            if (auto image = readImage(root + QLatin1String("/pixmaps/") + icon + suffix))
                return image;
        }
    }
    return std::nullopt;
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
