#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/processcontrol.h"

namespace brisolo::linux_backend {

// The fields of one /proc/PID/stat line that tell who a process is.
struct ProcStat {
    int32_t pid = 0;
    char state = 0;          // R, S, D, Z, X, …
    uint64_t startTime = 0;  // clock ticks since boot
};

// Parses a /proc/PID/stat text; the fields after the command name are counted from the
// last ")", since the name may itself hold spaces and parentheses. Absent when garbled.
std::optional<ProcStat> parseProcStat(std::string_view text);

// The effective uid (second value of the "Uid:" line) of a /proc/PID/status text; absent
// when the line is missing or garbled.
std::optional<uint32_t> parseEffectiveUid(std::string_view text);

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
