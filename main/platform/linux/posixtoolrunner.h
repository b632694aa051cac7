#pragma once

#include <vector>

#include "platform/toolrunner.h"

namespace brisolo::linux_backend {

// Spawns the tool directly (no shell), its standard output on a pipe that is read to the
// end before the tool is waited for, so a talkative tool cannot block on a full pipe.
class PosixToolRunner final : public ToolRunner {
public:
    // One runner for the backends that default to the real system; it holds no state.
    static const PosixToolRunner& shared();

    std::optional<QByteArray> run(const QString& path, const QStringList& arguments) const override;
};

// Runs `argv` (a full path first) without a shell and waits for it: its exit status, or -1
// when it did not start or did not exit by itself. Its standard error goes to the null
// device when `quiet`.
int runForStatus(const std::vector<const char*>& argv, bool quiet);

// How a program run by runCatchingErrors ended.
struct CaughtRun {
    int status = -1;    // as runForStatus answers
    QByteArray errors;  // the first bytes of its standard error
};

// Runs `argv` like runForStatus, with standard input from the null device (nothing it
// starts may wait for a keyboard) and its standard error caught, up to `limit` bytes; the
// rest is read and dropped so the program never blocks on a full pipe.
CaughtRun runCatchingErrors(const std::vector<const char*>& argv, qsizetype limit = 8192);

}  // namespace brisolo::linux_backend
