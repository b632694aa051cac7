#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brisolo::linux_backend {

// The fields of one /proc/PID/stat line that tell who a process is, its parent and size.
struct ProcStat {
    int32_t pid = 0;
    char state = 0;          // R, S, D, Z, X, …
    uint64_t startTime = 0;  // clock ticks since boot
    int32_t ppid = 0;
    uint64_t rssPages = 0;
};

// Parses a /proc/PID/stat text; the fields after the command name are counted from the
// last ")", since the name may itself hold spaces and parentheses. Absent when garbled.
std::optional<ProcStat> parseProcStat(std::string_view text);

// The effective uid (second value of the "Uid:" line) of a /proc/PID/status text; absent
// when the line is missing or garbled.
std::optional<uint32_t> parseEffectiveUid(std::string_view text);

}  // namespace brisolo::linux_backend
