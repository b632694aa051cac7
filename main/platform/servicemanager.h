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
    // isSafeLabel) and waits for the command to finish.
    virtual void stopUserJob(uint32_t uid, const QString& label) const = 0;
};

}  // namespace brisolo
