#include "platform/linux/desktopcatalog.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace brisolo::linux_backend {

namespace {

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

}  // namespace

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
            const std::optional<QByteArray> text = readDesktopEntryFile(path);
            const std::optional<DesktopEntry> entry =
                text ? parseDesktopEntry(*text) : std::nullopt;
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

}  // namespace brisolo::linux_backend
