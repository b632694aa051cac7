#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/kernelmemory.h"

namespace brisolo::linux_backend {

// The /proc/meminfo fields the snapshot needs, in bytes; a field that is missing or garbled
// (not a number, or too large to count in bytes) stays absent.
struct Meminfo {
    std::optional<uint64_t> memTotal, memAvailable, anonPages, shmem, activeFile, inactiveFile,
        zswap, swapTotal, swapFree;
};

// What the zram devices hold, in bytes, summed over all devices.
struct ZramUsage {
    uint64_t origDataSize = 0;  // data stored, before compression
    uint64_t memUsedTotal = 0;  // memory the compressed data occupies
};

Meminfo parseMeminfo(std::string_view text);

// One device's `mm_stat` line; absent when its first three fields are not numbers.
std::optional<ZramUsage> parseZramMmStat(std::string_view text);

// Pressure level 4, 2 or 1 from /proc/pressure/memory; absent when the text is unusable.
std::optional<int64_t> parsePressure(std::string_view text);

// Sorts the fields into the window's categories: used = MemTotal - MemAvailable, split into
// compressed (zswap + zram), app (anonymous + shared) and wired (the rest); cached is the
// file pages. Absent without MemTotal and MemAvailable.
std::optional<MemoryCategories> categoriesFrom(const Meminfo& info, const ZramUsage& zram);

// Disk swap in use: zram is compressed memory, not swap. Absent without the swap fields.
std::optional<uint64_t> swapUsedFrom(const Meminfo& info, const ZramUsage& zram);

// Pressure is system-wide; it is only believed while at most half the memory is available,
// so a thrashing container does not alarm the desktop.
bool pressureWorthReading(const Meminfo& info);

}  // namespace brisolo::linux_backend
