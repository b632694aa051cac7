#include "engine/privileged.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "engine/cleaner.h"
#include "platform/privilegedrunner.h"
#include "platform/safelabel.h"

namespace brisolo {

QString privilegedScript(const QList<ServiceTarget>& services,
                         const QHash<int32_t, ProcessIdentity>& identities,
                         const AdminCommands& admin) {
    QStringList commands;
    for (const ServiceTarget& service : services) {
        if (service.kind.kind == ServiceKind::Case::systemDaemon &&
            isSafeLabel(service.kind.label)) {
            commands << admin.stopSystemJob(service.kind.label);
        } else if (const auto it = identities.constFind(service.id);
                   it != identities.cend() && it->pid > 0 && it->pid == service.id) {
            // kill with 0 or a negative pid would reach whole process groups.
            commands << admin.terminateProcess(*it);
        }
    }
    commands << admin.flushCache();
    return commands.join(QStringLiteral(" ; "));
}

QCoro::Task<bool> Cleaner::privileged(QList<ServiceTarget> services, Identities identities) {
    const QString script = privilegedScript(services, identities, m_platform.admin);
    const PrivilegedRunner* runner = &m_platform.privileged;
    // The runner blocks while the password dialog is open, so it waits on a pool thread;
    // the future resumes this coroutine once, on the main thread, from every outcome.
    QFuture<bool> done = QtConcurrent::run([runner, script]() noexcept {
        try {
            return runner->run(script);
        } catch (...) {
            return false;
        }
    });
    // Nothing of `this` is touched after the wait: the caller checks that it still lives.
    co_return co_await done;
}

}  // namespace brisolo
