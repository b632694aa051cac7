#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

namespace brisolo {

// The platform's service manager; abstract so tests can stage jobs and job definitions.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Process id → job label of the jobs that the user's service manager runs.
    virtual QHash<int32_t, QString> jobs() const = 0;

    // Job label → program path of the system's job definitions.
    virtual QHash<QString, QString> programs() const = 0;

    // Asks user `uid`'s service manager to stop job `label` (already checked with
    // isSafeLabel) and waits for the command to finish.
    virtual void stopUserJob(uint32_t uid, const QString& label) const = 0;
};

}  // namespace brisolo
