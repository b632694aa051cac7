#include "engine/privileged.h"

#include "platform/privilegedrunner.h"
#include "platform/safelabel.h"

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

}  // namespace brisolo
