#include <QPointer>
#include <csignal>

#include "engine/cleaner.h"
#include "platform/safelabel.h"
#include "platform/toolrunner.h"

namespace brisolo {

using namespace std::chrono_literals;

QCoro::Task<> Cleaner::quitApps(QList<AppTarget> apps, Identities identities) {
    QPointer<Cleaner> self(this);
    const AppControl& control = m_platform.appControl;
    const Clock& clock = m_platform.clock;

    // An application without a recorded identity had ended before the sheet opened.
    const auto stillRunning = [&](const AppTarget& app) {
        const auto it = identities.constFind(app.id);
        return it != identities.cend() && control.isRunning(*it);
    };

    for (const AppTarget& app : std::as_const(apps))
        if (const auto it = identities.constFind(app.id); it != identities.cend())
            control.terminate(*it);

    int polls = 0;
    co_await clock.sleep(250ms);
    if (!self) co_return;
    for (;;) {
        if (std::none_of(apps.cbegin(), apps.cend(), stillRunning)) co_return;
        if (polls < 31) {
            ++polls;
            co_await clock.sleep(250ms);
            if (!self) co_return;
            continue;
        }
        QStringList forced;
        for (const AppTarget& app : std::as_const(apps)) {
            if (!stillRunning(app)) continue;
            control.forceTerminate(identities.value(app.id));
            forced << app.name;
        }
        if (!forced.isEmpty())
            m_notes << QStringLiteral("Hart beendet: ") + forced.join(QStringLiteral(", "));
        co_return;
    }
}

QCoro::Task<> Cleaner::stopServices(QList<ServiceTarget> services, Identities identities) {
    QPointer<Cleaner> self(this);
    const ProcessControl& control = m_platform.control;
    const uint32_t uid = m_platform.processes.ownUid();

    for (const ServiceTarget& service : std::as_const(services)) {
        if (service.kind.kind == ServiceKind::Case::userAgent && isSafeLabel(service.kind.label)) {
            m_platform.services.stopUserJob(uid, service.kind.label);
        } else if (const auto it = identities.constFind(service.id); it != identities.cend()) {
            control.signal(*it, SIGTERM);
        }
    }

    co_await m_platform.clock.sleep(2s);
    if (!self) co_return;

    // The signal-0 probe and the kill both go only to the process the scan saw.
    for (const ServiceTarget& service : std::as_const(services)) {
        const auto it = identities.constFind(service.id);
        if (it != identities.cend() && control.signal(*it, 0)) control.signal(*it, SIGKILL);
    }
}

QCoro::Task<> Cleaner::restartShell() {
    const QStringList shell = m_platform.appControl.shellApps();
    // Never planned without shell programs; a killall without names would be an error anyway.
    if (!shell.isEmpty()) runTool(m_platform.tools, QStringLiteral("/usr/bin/killall"), shell);
    co_await m_platform.clock.sleep(2500ms);
}

}  // namespace brisolo
