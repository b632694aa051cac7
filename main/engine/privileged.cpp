#include "engine/privileged.h"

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

}  // namespace brisolo
