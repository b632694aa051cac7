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

QStringList privilegedRemarks(const AdminResult& result, bool withServices) {
    QStringList remarks;
    // What was left undone comes first, then why.
    const QString skipped = withServices
                                ? QStringLiteral("Systemdienste und Dateicache übersprungen")
                                : QStringLiteral("Dateicache nicht geleert");
    const QString notFlushed = QStringLiteral("Dateicache nicht geleert");
    switch (result.outcome) {
        case AdminOutcome::done:
            break;
        case AdminOutcome::cancelled:
            remarks << skipped + QStringLiteral(" – Passwortabfrage abgebrochen.");
            break;
        case AdminOutcome::noAgent:
            remarks << skipped +
                           QStringLiteral(" – niemand konnte nach dem Passwort gefragt werden.");
            break;
        case AdminOutcome::notAuthorized:
            remarks << skipped + QStringLiteral(" – keine Berechtigung als Administrator.");
            break;
        case AdminOutcome::batchRefused:
            remarks << skipped + QStringLiteral(" – vom Hilfsprogramm abgelehnt.");
            break;
        case AdminOutcome::untrusted:
            remarks << skipped + QStringLiteral(" – das Hilfsprogramm ist nicht vertrauenswürdig.");
            break;
        case AdminOutcome::flushFailed:
            remarks << notFlushed + QStringLiteral(" – das Leeren ist fehlgeschlagen.");
            break;
        case AdminOutcome::failed:
            remarks << skipped + QStringLiteral(" – Administratorschritt fehlgeschlagen.");
            break;
    }
    if (result.stepsRefused && result.ran())
        remarks << QStringLiteral(
            "Nicht alle Systemdienste beendet – ein Schritt vom Hilfsprogramm abgelehnt.");
    return remarks;
}

}  // namespace brisolo
