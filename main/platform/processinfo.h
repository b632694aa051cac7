#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace brisolo {

// One process as the kernel lists it, with what tells it from a later one under its pid.
struct ProcessSample {
    int32_t pid = 0;
    int32_t ppid = 0;
    uint64_t rss = 0;        // bytes
    uint32_t uid = 0;        // effective
    uint64_t startTime = 0;  // in clock ticks since boot
    bool ended = false;      // a zombie: listed, but nothing left to signal
};

// Facts about processes and about ourselves; abstract so tests can invent processes.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;

    // Every process, read straight from the kernel where the platform can; absent where the
    // process table comes from the platform's tool instead.
    virtual std::optional<std::vector<ProcessSample>> processTable() const { return std::nullopt; }

    // The executable file of `pid` as the kernel names it (raw bytes), or absent.
    virtual std::optional<QByteArray> executablePath(int32_t pid) const = 0;

    virtual int32_t ownPid() const = 0;
    virtual uint32_t ownUid() const = 0;

    // The executables of Brisolo's programs, the agent's and the window's, as executablePath
    // names them; where the platform knows only this process's, that one.
    virtual std::vector<QByteArray> ownExecutables() const {
        std::vector<QByteArray> own;
        if (std::optional<QByteArray> path = executablePath(ownPid())) own.push_back(*path);
        return own;
    }
};

}  // namespace brisolo
