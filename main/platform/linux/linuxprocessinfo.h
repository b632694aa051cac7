#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

#include "platform/processinfo.h"

namespace brisolo::linux_backend {

// Processes as /proc shows them.
class LinuxProcessInfo final : public ProcessInfo {
public:
    // readlink of /proc/PID/exe; the kernel's " (deleted)" mark is dropped only when the
    // file really has no links left, since a file may be named that way.
    std::optional<QByteArray> executablePath(int32_t pid) const override;

    int32_t ownPid() const override;
    uint32_t ownUid() const override;
};

// The executable of the process whose /proc folder `procDir` is open, as executablePath
// names it.
std::optional<QByteArray> executableAt(int procDir);

// The pids in /proc now, in its order; with `owner`, only the processes of that user. A
// process may end right after it was listed.
std::vector<int32_t> runningPids(std::optional<uid_t> owner = std::nullopt);

}  // namespace brisolo::linux_backend
