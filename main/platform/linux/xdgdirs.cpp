#include "platform/linux/xdgdirs.h"

namespace brisolo::linux_backend {

namespace {

QString absoluteDir(const QByteArray& value, const QString& fallback) {
    const QString dir = QString::fromLocal8Bit(value);
    return dir.startsWith(QLatin1Char('/')) ? dir : fallback;
}

}  // namespace

QStringList absoluteDirs(const QByteArray& value, const QStringList& fallback) {
    QStringList dirs;
    for (const QString& dir :
         QString::fromLocal8Bit(value).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // The base-directory rules: relative entries are invalid and ignored.
        if (dir.startsWith(QLatin1Char('/'))) dirs << dir;
    }
    return dirs.isEmpty() ? fallback : dirs;
}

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

}  // namespace brisolo::linux_backend
