#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "memory/procrow.h"
#include "platform/appregistry.h"

namespace brisolo {

struct Platform;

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

// Executable names that make a labelled service be named after its label.
const QSet<QString>& interpreterNames();

// The stoppable background processes of other vendors, largest first.
// `apps` is one reading of the running applications, read here when not given.
QList<ServiceTarget> scanServices(const ProcessTable& rows, const Platform& platform);
QList<ServiceTarget> scanServices(const ProcessTable& rows, const QList<RunningApp>& apps,
                                  const Platform& platform);

// The running applications' pids plus every process whose ancestry meets one of them.
QSet<int32_t> appTreePids(const ProcessTable& rows, const Platform& platform);

// The enclosing ".app" bundle of `path`, if any.
std::optional<QString> bundlePath(const QString& path);

// The bundle name without ".app" for executables inside a bundle, else the file name.
QString displayName(const QString& path);

}  // namespace brisolo
