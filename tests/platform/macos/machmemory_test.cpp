#include "platform/macos/machmemory.h"

#include <gtest/gtest.h>

namespace brisolo::macos_backend {
namespace {

TEST(MachMemory, PageCountsTimesPageSize) {
    const MemoryCategories c = categoriesFrom(
        VmCounters{.wired = 100, .purgeable = 30, .compressor = 7, .external = 50, .internal = 200},
        16384);
    EXPECT_EQ(c.wired, 100u * 16384);
    EXPECT_EQ(c.compressed, 7u * 16384);
    // Purgeable pages move from application memory to the cache.
    EXPECT_EQ(c.app, 170u * 16384);
    EXPECT_EQ(c.cached, 80u * 16384);
    EXPECT_EQ(c.app + c.cached, (200u + 50u) * 16384);
}

TEST(MachMemory, PurgeableAtOrAboveInternalGivesNoAppMemory) {
    for (uint64_t purgeable : {200u, 201u, 1000u}) {
        const MemoryCategories c =
            categoriesFrom(VmCounters{.purgeable = purgeable, .internal = 200}, 4096);
        EXPECT_EQ(c.app, 0u) << purgeable;
        EXPECT_EQ(c.cached, purgeable * 4096) << purgeable;
    }
}

}  // namespace
}  // namespace brisolo::macos_backend
