#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/linux/desktopentry.h"
#include "platform/linux/xdgdirs.h"

namespace brisolo::linux_backend {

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

}  // namespace brisolo::linux_backend
