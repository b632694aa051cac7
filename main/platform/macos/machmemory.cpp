#include "platform/macos/machmemory.h"

#include "platform/saturating.h"

namespace brisolo::macos_backend {

MemoryCategories categoriesFrom(const VmCounters& pages, uint64_t pageSize) {
    MemoryCategories c;
    c.wired = pages.wired * pageSize;
    c.compressed = pages.compressor * pageSize;
    c.app = (pages.internal > pages.purgeable ? pages.internal - pages.purgeable : 0) * pageSize;
    c.cached = saturatingAdd(pages.external, pages.purgeable) * pageSize;
    return c;
}

}  // namespace brisolo::macos_backend
