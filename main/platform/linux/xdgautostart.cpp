#include "platform/linux/xdgautostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>

#include "platform/linux/desktopentry.h"

namespace brisolo::linux_backend {

namespace {

// No real desktop entry comes near this.
constexpr qint64 kEntryLimit = 1 << 20;

std::optional<QByteArray> readEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.read(kEntryLimit);
}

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

QString systemError(const QString& path, int error) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Written to a hidden file beside it, each write, the flush to disk and the size checked, and
// only then renamed over the old one: a full disk leaves the old entry, never a short one.
// (Qt 6.4's QSaveFile committed an empty file on a full tmpfs and reported success.)
std::optional<QString> writeAtomically(const QString& path, const QByteArray& content) {
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir())
        return QStringLiteral("%1 ist kein Verzeichnis").arg(dir);
    if (!QDir().mkpath(dir)) return QStringLiteral("%1 kann nicht angelegt werden").arg(dir);
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = QFile::encodeName(dir + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return systemError(path, errno);
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return systemError(path, error);
    };
    for (qsizetype done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    struct stat st {};
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return fail(errno);
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (st.st_size != content.size()) return fail(ENOSPC);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return systemError(path, error);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return systemError(path, error);
    }
    if (::stat(target.constData(), &st) != 0 || st.st_size != content.size())
        return QStringLiteral("%1 ist nach dem Schreiben nicht vollständig").arg(path);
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

std::optional<QString> XdgAutostart::entryPathProblem(const QByteArray& executable) {
    if (!executable.startsWith('/')) return QStringLiteral("Programmpfad unbekannt");
    // A desktop entry is UTF-8 text of lines: anything else would start another program
    // than this one, or none.
    for (const char c : executable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return QStringLiteral("Programmpfad enthält Steuerzeichen");
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(executable);
    if (utf8.hasError()) return QStringLiteral("Programmpfad ist kein gültiges UTF-8");
    for (const QChar c : decoded) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("Programmpfad enthält Steuerzeichen");
    }
    return std::nullopt;
}

XdgAutostart::XdgAutostart(QString appId, QByteArray executable, QString configHome,
                           QStringList systemDirs)
    : m_appId(std::move(appId)),
      m_executable(std::move(executable)),
      m_configHome(std::move(configHome)),
      m_systemDirs(std::move(systemDirs)) {}

XdgAutostart XdgAutostart::forEnvironment(QString appId, QByteArray executable) {
    // Relative values are invalid by the base-directory rules and are ignored.
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(home)) home = QDir::homePath() + QStringLiteral("/.config");
    QStringList dirs;
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':')))
        if (QDir::isAbsolutePath(dir)) dirs << dir;
    if (dirs.isEmpty()) dirs << QStringLiteral("/etc/xdg");
    return XdgAutostart(std::move(appId), std::move(executable), home, dirs);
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
    const std::optional<QByteArray> text = readEntry(path);
    if (!text) return false;
    const std::optional<DesktopEntry> entry = parseDesktopEntry(*text);
    return entry && !entry->hidden && !entry->autostartDisabled;
}

std::optional<QString> XdgAutostart::setEnabled(bool enabled) {
    if (enabled) {
        if (const std::optional<QString> problem = entryPathProblem(m_executable)) return problem;
        return writeAtomically(entryPath(), entryText(QString::fromUtf8(m_executable)));
    }
    const QString system = systemEntry();
    if (!system.isEmpty()) {
        const std::optional<QByteArray> text = readEntry(system);
        if (!text) return QStringLiteral("%1 kann nicht gelesen werden").arg(system);
        return writeAtomically(entryPath(), hiddenCopy(*text));
    }
    QFile file(entryPath());
    if (!file.exists() || file.remove()) return std::nullopt;
    return QStringLiteral("%1: %2").arg(entryPath(), file.errorString());
}

}  // namespace brisolo::linux_backend
