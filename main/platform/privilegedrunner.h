#pragma once

#include <QList>
#include <QString>

#include "platform/processcontrol.h"

namespace brisolo {

// One stop of the administrator batch: the system job `systemJob` when it is set, else the
// root process `process`.
struct AdminStop {
    QString systemJob;
    ProcessIdentity process;

    bool operator==(const AdminStop&) const = default;
};

// Runs one shell line with administrator rights; abstract so tests need no password dialog.
class PrivilegedRunner {
public:
    virtual ~PrivilegedRunner() = default;

    // Blocks until done; called on a background thread. True exactly when the line ran and
    // exited with status 0; false when authentication was refused or cancelled too.
    virtual bool run(const QString& scriptLine) const = 0;

    // The same batch twice: as the shell line, and as data (`stops` in order, then the cache
    // flush) for a runner that can hand it to a program of its own instead of a root shell.
    // Answers as run() does; by default it runs the line.
    virtual bool runBatch(const QString& scriptLine, const QList<AdminStop>& stops) const {
        (void)stops;
        return run(scriptLine);
    }
};

// The command texts of the administrator script in the platform's dialect. Each returns
// fixed text and decimal digits only, apart from a label that has passed isSafeLabel.
class AdminCommands {
public:
    virtual ~AdminCommands() = default;

    // Stops the system job `label`; always succeeds as a command.
    virtual QString stopSystemJob(const QString& label) const = 0;

    // Asks the identified root process to terminate, only if it is still that process;
    // always succeeds as a command.
    virtual QString terminateProcess(const ProcessIdentity& process) const = 0;

    // Flushes the file cache; its status becomes the script's.
    virtual QString flushCache() const = 0;
};

}  // namespace brisolo
