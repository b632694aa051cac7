#include "engine/executors.h"

#include <algorithm>
#include <csignal>

#include "engine/background.h"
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

    QStringList jobs;
    for (const ServiceTarget& service : std::as_const(services)) {
        if (service.kind.kind == ServiceKind::Case::userAgent && isSafeLabel(service.kind.label)) {
            jobs << service.kind.label;
        } else if (const auto it = identities.constFind(service.id); it != identities.cend()) {
            control.signal(*it, SIGTERM);
        }
    }
    if (!jobs.isEmpty()) {
        // The requests are queued, not waited for, and even queueing is a tool run: it
        // happens on a pool thread.
        const ServiceManager* manager = &context.platform.services;
        QFuture<bool> queued = onPool([manager, uid, jobs] {
            for (const QString& job : jobs) manager->stopUserJob(uid, job);
            return true;
        });
        co_await queued;
        if (!context.ownerAlive()) co_return;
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
    if (!shell.isEmpty()) {
        const ToolRunner* tools = &context.platform.tools;
        QFuture<bool> ended = onPool([tools, shell] {
            runTool(*tools, QStringLiteral("/usr/bin/killall"), shell);
            return true;
        });
        co_await ended;
        if (!context.ownerAlive()) co_return;
    }
    co_await context.platform.clock.sleep(timings::shellRestart);
}

QCoro::Task<AdminResult> runPrivileged(ExecutorContext context, QList<ServiceTarget> services) {
    const QList<AdminStop> stops = privilegedStops(services, context.identities);
    const PrivilegedRunner* runner = &context.platform.privileged;
    // The runner blocks while the password dialog is open, so it waits on a pool thread;
    // the future resumes this coroutine once, on the main thread, from every outcome.
    QFuture<AdminResult> done = onPool([runner, stops]() noexcept {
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
