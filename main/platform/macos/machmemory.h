#pragma once

#include <cstdint>

#include "platform/kernelmemory.h"

namespace brisolo::macos_backend {

// The page counters of `host_statistics64` (HOST_VM_INFO64) the categories are made of.
struct VmCounters {
    uint64_t wired = 0;       // wire_count
    uint64_t purgeable = 0;   // purgeable_count
    uint64_t compressor = 0;  // compressor_page_count
    uint64_t external = 0;    // external_page_count: file-backed
    uint64_t internal = 0;    // internal_page_count: anonymous
};

// Mach's counters in the window's categories: purgeable pages are the applications' only
// until the kernel takes them, so they count as cached, not as app memory.
MemoryCategories categoriesFrom(const VmCounters& pages, uint64_t pageSize);

}  // namespace brisolo::macos_backend
