#include "engine/executors.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <csignal>

#include "engine/privileged.h"
#include "engine/timings.h"
#include "platform/safelabel.h"
#include "platform/toolrunner.h"

namespace brisolo {

QCoro::Task<QStringList> quitApps(ExecutorContext context, QList<AppTarget> apps) {
    const AppControl& control = context.platform.appControl;
    const Identities& identities = context.identities;

    // An application without a recorded identity had ended before the sheet opened.
    const auto stillRunning = [&](const AppTarget& app) {
        const auto it = identities.constFind(app.id);
        return it != identities.cend() && control.isRunning(*it);
    };

    for (const AppTarget& app : std::as_const(apps))
        if (const auto it = identities.constFind(app.id); it != identities.cend())
            control.terminate(*it);

    for (auto waited = std::chrono::milliseconds::zero();;) {
        co_await context.platform.clock.sleep(timings::quitPoll);
        waited += timings::quitPoll;
        if (!context.ownerAlive()) co_return {};
        if (std::none_of(apps.cbegin(), apps.cend(), stillRunning)) co_return {};
        if (waited >= timings::quitGrace) break;
    }

    QStringList forced;
    for (const AppTarget& app : std::as_const(apps)) {
        if (!stillRunning(app)) continue;
        control.forceTerminate(identities.value(app.id));
        forced << app.name;
    }
    co_return forced;
}

QCoro::Task<> stopServices(ExecutorContext context, QList<ServiceTarget> services) {
    const ProcessControl& control = context.platform.control;
    const Identities& identities = context.identities;
    const uint32_t uid = context.platform.processes.ownUid();

    for (const ServiceTarget& service : std::as_const(services)) {
        if (service.kind.kind == ServiceKind::Case::userAgent && isSafeLabel(service.kind.label)) {
            context.platform.services.stopUserJob(uid, service.kind.label);
        } else if (const auto it = identities.constFind(service.id); it != identities.cend()) {
            control.signal(*it, SIGTERM);
        }
    }

    co_await context.platform.clock.sleep(timings::stopGrace);
    if (!context.ownerAlive()) co_return;

    // The signal-0 probe and the kill both go only to the process the scan saw.
    for (const ServiceTarget& service : std::as_const(services)) {
        const auto it = identities.constFind(service.id);
        if (it != identities.cend() && control.signal(*it, 0)) control.signal(*it, SIGKILL);
    }
}

QCoro::Task<> restartShell(ExecutorContext context) {
    const QStringList shell = context.platform.appControl.shellApps();
    // Never planned without shell programs; a killall without names would be an error anyway.
    if (!shell.isEmpty())
        runTool(context.platform.tools, QStringLiteral("/usr/bin/killall"), shell);
    co_await context.platform.clock.sleep(timings::shellRestart);
}

QCoro::Task<AdminResult> runPrivileged(ExecutorContext context, QList<ServiceTarget> services) {
    const QList<AdminStop> stops = privilegedStops(services, context.identities);
    const PrivilegedRunner* runner = &context.platform.privileged;
    // The runner blocks while the password dialog is open, so it waits on a pool thread;
    // the future resumes this coroutine once, on the main thread, from every outcome.
    QFuture<AdminResult> done = QtConcurrent::run([runner, stops]() noexcept {
        try {
            return runner->run(stops);
        } catch (...) {
            return AdminResult{};
        }
    });
    // Nothing of the context is touched after the wait: the caller checks its owner.
    co_return co_await done;
}

}  // namespace brisolo
