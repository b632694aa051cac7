#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace brisolo {

// What the service manager itself tells of one running service; any user may read it, also
// of services whose processes they cannot look into.
struct UnitFacts {
    QString id;                             // the unit's name
    int32_t mainPid = 0;                    // always above 0
    QString program;                        // absolute path of the first ExecStart, or empty
    QStringList arguments;                  // its argv, the program's own name first
    QString controlGroup;                   // empty when unknown
    std::optional<uint64_t> memoryCurrent;  // bytes charged to the unit, when accounted
    QString fragmentPath;                   // the unit file, empty when it has none
    bool user = false;                      // the user's manager runs it, not the system's

    bool operator==(const UnitFacts&) const = default;
};

// Where a unit stands after it was asked to stop.
struct UnitState {
    QString activeState;  // "inactive", "failed", "active", "deactivating", …
    QString result;       // "success", "timeout", "signal", …

    bool failed() const { return activeState == QLatin1String("failed"); }
    // Still there: running, starting, or still on its way down.
    bool running() const {
        return activeState == QLatin1String("active") ||
               activeState == QLatin1String("activating") ||
               activeState == QLatin1String("deactivating") ||
               activeState == QLatin1String("reloading");
    }
    bool operator==(const UnitState&) const = default;
};

// The platform's service manager; abstract so tests can stage jobs and job definitions.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Process id → job label of the jobs that the user's service manager runs.
    virtual QHash<int32_t, QString> jobs() const = 0;

    // Job label → program path of the system's job definitions.
    virtual QHash<QString, QString> programs() const = 0;

    // The running services with a main process of the system's manager and of the user's,
    // as the managers describe them; empty where no manager describes its services.
    virtual QList<UnitFacts> runningUnits() const { return {}; }

    // Asks user `uid`'s service manager to stop job `label` (already checked with
    // isSafeLabel) and returns once the request is queued, not when the job has stopped: a
    // job may take its manager's whole stop timeout.
    virtual void stopUserJob(uint32_t uid, const QString& label) const = 0;

    // Where each of `labels` (checked with isSafeLabel) stands in the user's manager
    // (`user`) or the system's; a label the manager does not answer for is left out.
    virtual QHash<QString, UnitState> unitStates(const QStringList& labels, bool user) const {
        (void)labels;
        (void)user;
        return {};
    }
};

}  // namespace brisolo
