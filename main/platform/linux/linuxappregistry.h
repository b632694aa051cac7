#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

#include "platform/appregistry.h"
#include "platform/linux/desktopcatalog.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/xdgdirs.h"

namespace brisolo::linux_backend {

// What the registry learned about one process of ours.
struct SeenProcess {
    int32_t pid = 0;
    QString executable;  // absolute, as the kernel names it
    QString appUnit;     // empty outside an app scope
};

// The folder an application was installed into, which the bundle rule treats as its
// bundle: the executable's folder, or the one above it when that is a "bin" folder. None
// for system paths and for folders that hold many vendors' programs: `programFolders`
// (the search path), the home folder `home` and top-level folders such as /opt.
std::optional<QString> installFolder(const QString& executable, const QStringList& programFolders,
                                     const QString& home);

// Programs of the desktop session itself (shell, panel, desktop icons, compositor), by
// executable name; they are reported as prohibited so that no scan ever offers them.
const QStringList& sessionPrograms();

// Groups processes into applications: one per app unit, else one per entry matched by
// executable, represented by its lowest pid; ordered by that pid. The bundle path is the
// representative's install folder.
QList<RunningApp> resolveApps(const std::vector<SeenProcess>& processes,
                              const DesktopCatalog& catalog,
                              const std::function<bool(const QString&)>& isPlatformCode,
                              const std::function<std::optional<QImage>(const QString&)>& loadIcon);

// The desktop's running applications of our own user, as app scopes and desktop entries
// show them.
class LinuxAppRegistry final : public AppRegistry {
public:
    // Tells by executable path which accessory programs are the platform's own.
    using PlatformCodeRule = std::function<bool(const QString&)>;

    // `processes`, when given, answers the executables (and must outlive this), so that the
    // scans of one table share its readings.
    explicit LinuxAppRegistry(PlatformCodeRule isPlatformCode,
                              XdgDirs dirs = XdgDirs::fromEnvironment(),
                              const LinuxProcessInfo* processes = nullptr);

    QList<RunningApp> runningApps() const override;

    // "org.brisolo.Brisolo".
    std::optional<QString> ownBundleID() const override;

private:
    PlatformCodeRule m_isPlatformCode;
    XdgDirs m_dirs;
    const LinuxProcessInfo* m_processes;
    // Every scan lists the applications anew, but an icon name keeps its picture: decoding
    // themed icons again for each scan of one cleaning would only repeat the work.
    mutable QHash<QString, std::optional<QImage>> m_icons;
};

}  // namespace brisolo::linux_backend
