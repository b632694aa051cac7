#include "engine/plan.h"

#include <algorithm>

#include "engine/timings.h"

namespace brisolo {

namespace {

double seconds(timings::Seconds value) {
    return value.count();
}

}  // namespace

Plan makePlan(bool extreme, const QList<AppTarget>& targets, const QList<ServiceTarget>& services,
              const MemSnapshot& before, bool restartsShell) {
    Plan plan;
    QList<AppTarget> apps;
    if (extreme) {
        for (const AppTarget& app : targets)
            if (app.selected) apps << app;
        for (const ServiceTarget& service : services)
            if (service.selected) plan.selectedServices << service;
    }

    // Only isRoot decides who may stop a service, never its kind.
    QList<ServiceTarget> userServices;
    for (const ServiceTarget& service : plan.selectedServices)
        (service.isRoot ? plan.rootServices : userServices) << service;

    const double cacheGiB = static_cast<double>(before.cached) / 1073741824.0;

    if (!apps.isEmpty()) {
        const auto n = apps.size();
        plan.items << PlanItem{
            QString::number(n) + QStringLiteral(" Apps werden beendet"),
            std::max(seconds(timings::quitEstimatePerApp) * static_cast<double>(n),
                     seconds(timings::quitEstimateMinimum)),
            Step::quitApps(apps)};
    }
    if (!userServices.isEmpty()) {
        const auto n = userServices.size();
        plan.items << PlanItem{
            QString::number(n) + QStringLiteral(" Dienste werden gestoppt"),
            std::max(seconds(timings::stopEstimatePerService) * static_cast<double>(n),
                     seconds(timings::stopEstimateMinimum)),
            Step::stopServices(userServices)};
    }
    if (extreme && restartsShell)
        plan.items << PlanItem{QStringLiteral("Finder und Dock werden neu gestartet"),
                               seconds(timings::shellRestart), Step::restartShell()};
    plan.items << PlanItem{plan.rootServices.isEmpty()
                               ? QStringLiteral("Dateicache wird geleert")
                               : QStringLiteral("Systemdienste und Dateicache werden geleert"),
                           (cacheGiB * seconds(timings::privilegedEstimatePerCacheGiB) +
                            seconds(timings::privilegedEstimateBase)) +
                               seconds(timings::privilegedEstimatePerService) *
                                   static_cast<double>(plan.rootServices.size()),
                           Step::privileged(plan.rootServices)};
    plan.items << PlanItem{QStringLiteral("Speicher wird neu gemessen"),
                           seconds(timings::measurePause), Step::measure()};

    // The run adds the same numbers in the same order, so it ends at exactly 1.
    for (const PlanItem& item : plan.items) plan.totalEstimate += item.estimate;
    return plan;
}

}  // namespace brisolo
