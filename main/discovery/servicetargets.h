#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "memory/procrow.h"
#include "platform/appregistry.h"
#include "platform/servicemanager.h"
#include "platform/unitorigin.h"

namespace brisolo {

struct Platform;
class CodeOrigin;

// How the service manager knows a background process.
struct ServiceKind {
    enum class Case { userAgent, systemDaemon, loose };

    Case kind = Case::loose;
    QString label;  // empty for loose

    static ServiceKind userAgent(const QString& label) { return {Case::userAgent, label}; }
    static ServiceKind systemDaemon(const QString& label) { return {Case::systemDaemon, label}; }
    static ServiceKind loose() { return {Case::loose, {}}; }

    bool operator==(const ServiceKind& other) const {
        return kind == other.kind && (kind == Case::loose || label == other.label);
    }
};

// A background process that may be stopped.
struct ServiceTarget {
    int32_t id = 0;  // process id
    QString name;
    QString detail;  // the job label, or the executable path
    ServiceKind kind;
    bool isRoot = false;
    uint64_t bytes = 0;
    bool selected = true;

    // Only identity and selection count.
    bool operator==(const ServiceTarget& other) const {
        return id == other.id && selected == other.selected;
    }
};

// What the service manager said at one moment: read apart from the scan, so that the
// reading (tools that may take a while) can happen away from the window's thread.
struct ServiceFacts {
    QHash<int32_t, QString> userJobs;
    QHash<QString, QString> programs;
    QList<UnitFacts> units;
};

// One reading of the platform's service manager.
ServiceFacts readServiceFacts(const Platform& platform);

// The stoppable background processes of other vendors, largest first. `apps` is one
// reading of the running applications and `facts` one of the service manager, each read
// here when not given.
QList<ServiceTarget> scanServices(const ProcessTable& rows, const Platform& platform);
QList<ServiceTarget> scanServices(const ProcessTable& rows, const ServiceFacts& facts,
                                  const Platform& platform);
QList<ServiceTarget> scanServices(const ProcessTable& rows, const QList<RunningApp>& apps,
                                  const ServiceFacts& facts, const Platform& platform);

// The running applications' pids plus every process whose ancestry meets one of them.
QSet<int32_t> appTreePids(const ProcessTable& rows, const Platform& platform);

// The enclosing ".app" bundle of `path`, if any.
std::optional<QString> bundlePath(const QString& path);

// The bundle name without ".app" for executables inside a bundle, else the file name.
QString displayName(const QString& path);

}  // namespace brisolo
