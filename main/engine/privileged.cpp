#include "engine/privileged.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "engine/cleaner.h"
#include "engine/executors.h"
#include "platform/privilegedrunner.h"

namespace brisolo {

QList<AdminStop> privilegedStops(const QList<ServiceTarget>& services,
                                 const QHash<int32_t, ProcessIdentity>& identities) {
    QList<AdminStop> stops;
    for (const ServiceTarget& service : services) {
        if (service.kind.kind == ServiceKind::Case::systemDaemon &&
            isSafeLabel(service.kind.label)) {
            stops << AdminStop{service.kind.label, {}};
        } else if (const auto it = identities.constFind(service.id);
                   it != identities.cend() && it->pid > 0 && it->pid == service.id) {
            // kill with 0 or a negative pid would reach whole process groups.
            stops << AdminStop{{}, *it};
        }
    }
    return stops;
}

QString privilegedScript(const QList<AdminStop>& stops, const AdminCommands& admin) {
    QStringList commands;
    for (const AdminStop& stop : stops) {
        commands << (stop.systemJob.isEmpty() ? admin.terminateProcess(stop.process)
                                              : admin.stopSystemJob(stop.systemJob));
    }
    commands << admin.flushCache();
    return commands.join(QStringLiteral(" ; "));
}

QString privilegedScript(const QList<ServiceTarget>& services,
                         const QHash<int32_t, ProcessIdentity>& identities,
                         const AdminCommands& admin) {
    return privilegedScript(privilegedStops(services, identities), admin);
}

QCoro::Task<bool> Cleaner::privileged(QList<ServiceTarget> services, Identities identities) {
    const QList<AdminStop> stops = privilegedStops(services, identities);
    const QString script = privilegedScript(stops, m_platform.admin);
    const PrivilegedRunner* runner = &m_platform.privileged;
    // The runner blocks while the password dialog is open, so it waits on a pool thread;
    // the future resumes this coroutine once, on the main thread, from every outcome.
    QFuture<bool> done = QtConcurrent::run([runner, script, stops]() noexcept {
        try {
            return runner->runBatch(script, stops);
        } catch (...) {
            return false;
        }
    });
    // Nothing of `this` is touched after the wait: the caller checks that it still lives.
    co_return co_await done;
}

}  // namespace brisolo
