#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/linux/procstat.h"
#include "platform/processcontrol.h"

namespace brisolo::linux_backend {

// Processes as /proc shows them, signalled through a pidfd so the identity check cannot
// race with pid reuse.
class LinuxProcessControl final : public ProcessControl {
public:
    // Start time from stat, effective uid from status; a zombie counts as ended.
    std::optional<ProcessIdentity> identify(int32_t pid) const override;

    // Opens a pidfd first, then checks the identity: the pidfd pins the process, so a pid
    // reused after the check cannot receive the signal.
    bool signal(const ProcessIdentity& process, int signal) const override;
};

}  // namespace brisolo::linux_backend
