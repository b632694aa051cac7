#pragma once

#include <QList>
#include <QString>

#include "platform/processcontrol.h"

namespace brisolo {

// One stop of the administrator batch: the system job `systemJob` when it is set (a label
// that has passed isSafeLabel), else the root process `process`.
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
    untrusted,      // the helper could be changed by others than root: never started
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

// Runs the administrator part of a run with administrator rights; abstract so tests need
// no password dialog. The batch travels as data, `stops` in order and then the flush of the
// file cache, which always comes last: each platform encodes it once, at its own edge.
class PrivilegedRunner {
public:
    virtual ~PrivilegedRunner() = default;

    // Blocks until done; called on a background thread. `done` exactly when the batch ran and
    // the flush succeeded.
    virtual AdminResult run(const QList<AdminStop>& stops) const = 0;
};

}  // namespace brisolo
