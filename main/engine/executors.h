#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>

#include "discovery/apptargets.h"
#include "discovery/servicetargets.h"
#include "platform/platform.h"

namespace brisolo {

// Who the scanned pids were when the sheet opened; nothing is signalled without it.
using Identities = QHash<int32_t, ProcessIdentity>;

// What every executor works with. The services may be gone once the owner is: each executor
// asks `ownerAlive` after every wait and ends at once, touching nothing, when it is not.
struct ExecutorContext {
    Platform platform;
    Identities identities;
    QPointer<const QObject> owner;

    bool ownerAlive() const { return !owner.isNull(); }
};

// Asks every application to quit, looks again every quitPoll and, after quitGrace, forces
// those still running. Returns the names of the forced ones.
QCoro::Task<QStringList> quitApps(ExecutorContext context, QList<AppTarget> apps);

// Stops user jobs with a safe label through the service manager and signals the others with
// SIGTERM; SIGKILL after stopGrace to each recorded process that survived.
QCoro::Task<> stopServices(ExecutorContext context, QList<ServiceTarget> services);

// Ends the desktop's shell programs, which start again by themselves, and gives them
// shellRestart to do so.
QCoro::Task<> restartShell(ExecutorContext context);

// Runs the administrator batch for the root services and the file cache on a pool thread
// and tells how it ended.
QCoro::Task<AdminResult> runPrivileged(ExecutorContext context, QList<ServiceTarget> services);

}  // namespace brisolo
