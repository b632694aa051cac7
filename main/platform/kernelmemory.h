#pragma once

#include <cstdint>
#include <optional>

namespace brisolo {

// The kernel's page counters in the shape the snapshot arithmetic expects.
struct VmCounters {
    uint64_t wired = 0;
    uint64_t purgeable = 0;
    uint64_t compressor = 0;
    uint64_t external = 0;
    uint64_t internal = 0;
};

// One reading of the kernel's memory statistics.
struct KernelReading {
    std::optional<VmCounters> pages;  // absent when the statistics could not be read
    uint64_t pageSize = 0;
    std::optional<uint64_t> swapUsed;  // bytes
    std::optional<int64_t> pressure;   // 1 normal, 2 raised, 4 critical
};

// The kernel's memory counters; abstract so tests can hand in any figures.
class KernelMemory {
public:
    virtual ~KernelMemory() = default;

    // Installed physical memory in bytes.
    virtual uint64_t physicalMemory() const = 0;

    // Reads the counters, then swap and pressure; when the counters cannot be read,
    // neither swap nor pressure is read and both stay absent.
    virtual KernelReading read() const = 0;
};

}  // namespace brisolo
