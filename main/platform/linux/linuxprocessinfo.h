#pragma once

#include <sys/types.h>

#include <QHash>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "platform/processinfo.h"

namespace brisolo::linux_backend {

// Processes as /proc shows them.
class LinuxProcessInfo final : public ProcessInfo {
public:
    // readlink of /proc/PID/exe; the kernel's " (deleted)" mark is dropped only when the
    // file really has no links left, since a file may be named that way. Once a table has
    // been read, each pid's answer is kept until the next table: the scans of one table
    // then read each link once, and all describe the same moment. A table and the scans of
    // it follow one another, on whichever thread; never two at once.
    std::optional<QByteArray> executablePath(int32_t pid) const override;

    // stat and status of every pid in /proc, each read once through the pid's directory, so
    // that a pid reused in between gives no row rather than a mix of two processes.
    std::optional<std::vector<ProcessSample>> processTable() const override;

    int32_t ownPid() const override;
    uint32_t ownUid() const override;
    // Those of this process's install or build tree (ownPrograms).
    std::vector<QByteArray> ownExecutables() const override;

    // The pids of `uid`'s processes in the table read last, while it is fresh (a second);
    // absent otherwise. Lets the scans of one table list the same processes without
    // looking through /proc again.
    std::optional<std::vector<int32_t>> tablePids(uint32_t uid) const;

private:
    std::optional<QByteArray> readExecutable(int32_t pid) const;

    mutable std::optional<QHash<int32_t, std::optional<QByteArray>>> m_executables;
    mutable std::vector<std::pair<int32_t, uint32_t>> m_tableOwners;  // pid, uid
    mutable std::chrono::steady_clock::time_point m_tableRead{};
};

// The executable of the process whose /proc folder `procDir` is open, as executablePath
// names it.
std::optional<QByteArray> executableAt(int procDir);

// The pids in /proc now, in its order; with `owner`, only the processes of that user. A
// process may end right after it was listed.
std::vector<int32_t> runningPids(std::optional<uid_t> owner = std::nullopt);

}  // namespace brisolo::linux_backend
