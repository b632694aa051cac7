#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// The absolute folders of a colon-separated list such as $PATH or $XDG_DATA_DIRS, or
// `fallback` when it names none: relative entries are invalid by the base-directory rules.
QStringList absoluteDirs(const QByteArray& value, const QStringList& fallback);

}  // namespace brisolo::linux_backend
