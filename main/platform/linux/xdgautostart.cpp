#include "platform/linux/xdgautostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/linux/desktopentry.h"
#include "platform/linux/xdgdirs.h"

namespace brisolo::linux_backend {

namespace {

// An Exec argument: quoted, with the characters the quoting reserves escaped, then the
// backslashes doubled for the file format and "%" doubled against field codes.
QString execArgument(const QString& word) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : word) {
        if (QStringView(u"\"`$\\").contains(c)) quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return quoted;
}

std::optional<QString> writeAtomically(const QString& path, const QByteArray& content) {
    const QString dir = QFileInfo(path).absolutePath();
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir())
        return QStringLiteral("%1 ist kein Verzeichnis").arg(dir);
    if (!QDir().mkpath(dir)) return QStringLiteral("%1 kann nicht angelegt werden").arg(dir);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    return std::nullopt;
}

// `text` with Hidden=true in its main group, replacing any Hidden line there.
QByteArray hiddenCopy(const QByteArray& text) {
    QByteArrayList out;
    bool inMain = false;
    bool placed = false;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            if (inMain && !placed) {
                out << "Hidden=true";
                placed = true;
            }
            inMain = !placed && trimmed == "[Desktop Entry]";
        } else if (inMain && trimmed.startsWith("Hidden") &&
                   trimmed.mid(6).trimmed().startsWith('=')) {
            continue;
        }
        out << line;
    }
    if (!placed) {
        if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
        if (!inMain) out << "[Desktop Entry]";
        out << "Hidden=true"
            << "";
    }
    return out.join('\n');
}

}  // namespace

XdgAutostart::XdgAutostart(QString appId, QString executable, QString configHome,
                           QStringList systemDirs)
    : m_appId(std::move(appId)),
      m_executable(std::move(executable)),
      m_configHome(std::move(configHome)),
      m_systemDirs(std::move(systemDirs)) {}

XdgAutostart XdgAutostart::forEnvironment(QString appId, QString executable) {
    XdgDirs dirs = XdgDirs::fromEnvironment();
    return XdgAutostart(std::move(appId), std::move(executable), std::move(dirs.configHome),
                        std::move(dirs.configDirs));
}

QString XdgAutostart::entryPath() const {
    return m_configHome + QStringLiteral("/autostart/") + m_appId + QStringLiteral(".desktop");
}

QString XdgAutostart::systemEntry() const {
    for (const QString& dir : m_systemDirs) {
        const QString path =
            dir + QStringLiteral("/autostart/") + m_appId + QStringLiteral(".desktop");
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QByteArray XdgAutostart::entryText(const QString& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Brisolo\n"
           "Comment=Freier Arbeitsspeicher in der Statusleiste\n"
           "Exec=" +
           execArgument(executable).toUtf8() +
           "\n"
           "Icon=org.brisolo.Brisolo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostart::enabled() const {
    // The user's file shadows the system one, whatever it says.
    QString path = entryPath();
    if (!QFileInfo::exists(path)) path = systemEntry();
    if (path.isEmpty()) return false;
    const std::optional<QByteArray> text = readDesktopEntryFile(path);
    if (!text) return false;
    const std::optional<DesktopEntry> entry = parseDesktopEntry(*text);
    return entry && !entry->hidden && !entry->autostartDisabled;
}

std::optional<QString> XdgAutostart::setEnabled(bool enabled) {
    if (enabled) {
        if (!QDir::isAbsolutePath(m_executable)) return QStringLiteral("Programmpfad unbekannt");
        if (m_executable.contains(QLatin1Char('\n')) || m_executable.contains(QLatin1Char('\r')))
            return QStringLiteral("Programmpfad enthält einen Zeilenumbruch");
        return writeAtomically(entryPath(), entryText(m_executable));
    }
    const QString system = systemEntry();
    if (!system.isEmpty()) {
        const std::optional<QByteArray> text = readDesktopEntryFile(system);
        if (!text) return QStringLiteral("%1 kann nicht gelesen werden").arg(system);
        return writeAtomically(entryPath(), hiddenCopy(*text));
    }
    QFile file(entryPath());
    if (!file.exists() || file.remove()) return std::nullopt;
    return QStringLiteral("%1: %2").arg(entryPath(), file.errorString());
}

}  // namespace brisolo::linux_backend
