#include "platform/linux/desktopentry.h"

#include <QFile>

namespace brisolo::linux_backend {

namespace {

constexpr qint64 kMaxEntryBytes = 256 * 1024;

// Undoes the escapes of the file format: \s \n \t \r \\ (others are kept as written,
// Exec lines need their own backslashes for the quoting pass).
QString unescapeValue(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case 's':
                out += QLatin1Char(' ');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            default:
                out += c;
                out += next;
                break;
        }
    }
    return out;
}

bool isTrue(QStringView value) {
    return value.trimmed() == QLatin1String("true");
}

}  // namespace

std::optional<QByteArray> readDesktopEntryFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Read one byte past the limit rather than trust the size a special file reports.
    QByteArray text = file.read(kMaxEntryBytes + 1);
    if (text.size() > kMaxEntryBytes) return std::nullopt;
    return text;
}

std::optional<DesktopEntry> parseDesktopEntry(QByteArrayView data) {
    const QString text = QString::fromUtf8(data);
    DesktopEntry entry;
    bool seenGroup = false;
    bool seenHeader = false;
    bool inGroup = false;
    QString name, nameDe;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The main group must be the first; a repeated header starts nothing new.
            inGroup = !seenHeader && line == QLatin1String("[Desktop Entry]");
            seenGroup = seenGroup || inGroup;
            seenHeader = true;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QStringView key = line.left(eq).trimmed();
        const QStringView value = line.mid(eq + 1).trimmed();
        // The first occurrence of a key wins, later duplicates are ignored.
        const auto set = [&](QString& field) {
            if (field.isNull()) field = unescapeValue(value);
        };
        if (key == QLatin1String("Type"))
            set(entry.type);
        else if (key == QLatin1String("Name"))
            set(name);
        else if (key == QLatin1String("Name[de]"))
            set(nameDe);
        else if (key == QLatin1String("Exec"))
            set(entry.exec);
        else if (key == QLatin1String("TryExec"))
            set(entry.tryExec);
        else if (key == QLatin1String("Icon"))
            set(entry.icon);
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = isTrue(value);
        else if (key == QLatin1String("Hidden"))
            entry.hidden = isTrue(value);
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            entry.autostartDisabled = value.trimmed() == QLatin1String("false");
    }
    if (!seenGroup) return std::nullopt;
    entry.name = !nameDe.isEmpty() ? nameDe : name;
    return entry;
}

QStringList execArguments(QStringView exec) {
    QStringList arguments;
    QString current;
    bool inWord = false;
    bool quoted = false;
    // Words that are a field code alone ("%f", "%U") vanish; inside a word codes are dropped.
    bool onlyCodes = true;
    const auto finish = [&] {
        if (inWord && !(onlyCodes && current.isEmpty())) arguments << current;
        current.clear();
        inWord = false;
        onlyCodes = true;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringView(u"\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
            onlyCodes = false;
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            finish();
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
            onlyCodes = false;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == QLatin1Char('%')) {
                current += code;
                onlyCodes = false;
            }
        } else {
            current += c;
            onlyCodes = false;
        }
    }
    if (quoted) return {};
    finish();
    return arguments;
}

QStringList entryPrograms(const DesktopEntry& entry) {
    QStringList programs;
    if (!entry.tryExec.isEmpty()) programs << entry.tryExec;
    const QStringList arguments = execArguments(entry.exec);
    if (!arguments.isEmpty() && !arguments.first().isEmpty() &&
        !programs.contains(arguments.first())) {
        programs << arguments.first();
    }
    return programs;
}

}  // namespace brisolo::linux_backend
