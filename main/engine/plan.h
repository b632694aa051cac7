#pragma once

#include <QList>
#include <QString>

#include "discovery/apptargets.h"
#include "discovery/servicetargets.h"
#include "memory/memsnapshot.h"

namespace brisolo {

// What one plan item executes, with the records it works on.
struct Step {
    enum class Case { quitApps, stopServices, privileged, restartShell, measure };

    Case kind = Case::measure;
    QList<AppTarget> apps;          // quitApps
    QList<ServiceTarget> services;  // stopServices, privileged (may be empty)

    static Step quitApps(const QList<AppTarget>& apps) { return {Case::quitApps, apps, {}}; }
    static Step stopServices(const QList<ServiceTarget>& services) {
        return {Case::stopServices, {}, services};
    }
    static Step privileged(const QList<ServiceTarget>& services) {
        return {Case::privileged, {}, services};
    }
    static Step restartShell() { return {Case::restartShell, {}, {}}; }
    static Step measure() { return {Case::measure, {}, {}}; }
};

// One entry of a run: the text shown while it runs, its expected seconds and its work.
struct PlanItem {
    QString label;
    double estimate = 0.0;  // seconds
    Step step;
};

// A run's items and the values the run needs besides them.
struct Plan {
    QList<PlanItem> items;
    QList<ServiceTarget> selectedServices;
    QList<ServiceTarget> rootServices;  // the payload of the privileged item
    double totalEstimate = 0.0;         // seconds, summed in item order
};

// Turns the mode and the current selections into the run's plan; `restartsShell` is false
// where the desktop has no shell programs that restart by themselves.
Plan makePlan(bool extreme, const QList<AppTarget>& targets, const QList<ServiceTarget>& services,
              const MemSnapshot& before, bool restartsShell);

}  // namespace brisolo
