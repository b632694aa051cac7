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

// How an administrator batch ended, as far as the user has to know.
enum class AdminOutcome {
    done,           // every step ran and the file cache was flushed
    cancelled,      // the password prompt was dismissed
    noAgent,        // nobody could be asked: no authentication agent (or no authority at all)
    notAuthorized,  // asked, but refused
    batchRefused,   // the helper refused the whole batch: nothing ran
    flushFailed,    // the steps ran, the flush did not succeed
    failed,         // anything else: the runner could not start or ended abnormally
};

struct AdminResult {
    AdminOutcome outcome = AdminOutcome::failed;
    bool stepsRefused = false;  // the helper left out one or more steps it would not take
    int status = -1;            // the exit status of what was started, -1 when none
    QString errors;             // its standard error (cut), for the reason behind the outcome

    bool ok() const { return outcome == AdminOutcome::done; }
    // Whether anything ran with administrator rights at all.
    bool ran() const {
        return outcome == AdminOutcome::done || outcome == AdminOutcome::flushFailed;
    }
};

// Runs one shell line with administrator rights; abstract so tests need no password dialog.
class PrivilegedRunner {
public:
    virtual ~PrivilegedRunner() = default;

    // Blocks until done; called on a background thread. `done` exactly when the line ran and
    // exited with status 0.
    virtual AdminResult run(const QString& scriptLine) const = 0;

    // The same batch twice: as the shell line, and as data (`stops` in order, then the cache
    // flush) for a runner that can hand it to a program of its own instead of a root shell.
    // Answers as run() does; by default it runs the line.
    virtual AdminResult runBatch(const QString& scriptLine, const QList<AdminStop>& stops) const {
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
