#pragma once

#include <cstdint>

namespace brisolo {

// One reading of the machine's memory, in bytes.
struct MemSnapshot {
    uint64_t total = 0;
    uint64_t wired = 0;
    uint64_t app = 0;
    uint64_t compressed = 0;
    uint64_t cached = 0;
    uint64_t swapUsed = 0;
    int64_t pressure = 1;  // 1 normal, 2 raised, 4 critical

    // Cached memory and swap do not count as used.
    uint64_t used() const { return wired + app + compressed; }
    uint64_t free() const { return total >= used() ? total - used() : 0; }
    // Not clamped: above 1 when more is used than installed.
    double usedFraction() const {
        return total == 0 ? 0.0 : static_cast<double>(used()) / static_cast<double>(total);
    }

    bool operator==(const MemSnapshot&) const = default;
};

}  // namespace brisolo
