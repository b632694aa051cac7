#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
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

    enum class Outcome { sent, gone, refused, failed };
    // As signal(), but only when `admit` accepts the program the process runs (absent when
    // unreadable), read through the same /proc handle as its identity while the pidfd pins
    // the process: gone when it is no longer the recorded one, refused when `admit` said no.
    Outcome signalIfAdmitted(
        const ProcessIdentity& process, int signal,
        const std::function<bool(const std::optional<QByteArray>&)>& admit) const;
};

}  // namespace brisolo::linux_backend
