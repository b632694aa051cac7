#include "platform/linux/appunits.h"

namespace brisolo::linux_backend {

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

}  // namespace brisolo::linux_backend
