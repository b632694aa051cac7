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

}  // namespace brisolo::linux_backend
