#pragma once

#include <cstdint>
#include <optional>

namespace brisolo {

// The kernel's memory sorted into the categories the window shows, in bytes. Each backend
// maps its own counters: used memory is wired + app + compressed, cached does not count.
struct MemoryCategories {
    uint64_t wired = 0;       // held by the kernel and whatever cannot be paged out
    uint64_t app = 0;         // programs' own memory
    uint64_t compressed = 0;  // what compressed memory occupies
    uint64_t cached = 0;      // file contents the kernel may drop at any time

    bool operator==(const MemoryCategories&) const = default;
};

// One reading of the kernel's memory statistics.
struct KernelReading {
    std::optional<MemoryCategories> memory;  // absent when the statistics could not be read
    std::optional<uint64_t> swapUsed;        // bytes
    std::optional<int64_t> pressure;         // 1 normal, 2 raised, 4 critical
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
