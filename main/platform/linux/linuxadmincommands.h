#pragma once

#include "platform/privilegedrunner.h"

namespace brisolo::linux_backend {

// The administrator script's commands for a systemd system with procfs.
class LinuxAdminCommands final : public AdminCommands {
public:
    // "systemctl stop" of the unit; a label that fails isSafeLabel gives a command that
    // does nothing, so nothing but a checked label ever reaches the line.
    QString stopSystemJob(const QString& label) const override;

    // SIGTERM only after the script itself has found the same start time and effective uid
    // under the pid; a pid below 1 gives a command that does nothing, since kill would read
    // it as a process group.
    QString terminateProcess(const ProcessIdentity& process) const override;

    // Writes dirty pages first: the kernel drops only clean ones.
    QString flushCache() const override;
};

}  // namespace brisolo::linux_backend
