#pragma once

#include <QStringList>

#include "platform/processcontrol.h"

namespace brisolo {

// Quits running applications; abstract so tests can stage stubborn ones.
class AppControl {
public:
    virtual ~AppControl() = default;

    // True while the identified application still runs.
    virtual bool isRunning(const ProcessIdentity& app) const = 0;

    // Asks the application to quit the way a user would; it may first ask about unsaved work.
    virtual void terminate(const ProcessIdentity& app) const = 0;

    // Ends the application without asking.
    virtual void forceTerminate(const ProcessIdentity& app) const = 0;

    // The desktop-shell programs that restart by themselves when ended; empty where the
    // desktop has none, and then no restart is planned.
    virtual QStringList shellApps() const = 0;
};

}  // namespace brisolo
