#include <gtest/gtest.h>

#include "memory/memory.h"
#include "support/fakes.h"

namespace brisolo {
namespace {

using testing::FakeKernelMemory;

TEST(MemSnapshot, DefaultsAndDerivedValues) {
    const MemSnapshot empty;
    EXPECT_EQ(empty.total, 0u);
    EXPECT_EQ(empty.pressure, 1);
    EXPECT_EQ(empty.used(), 0u);
    EXPECT_EQ(empty.usedFraction(), 0.0);  // no division by zero

    struct Case {
        const char* name;
        MemSnapshot s;
        uint64_t used, free;
        double fraction;
    };
    const Case cases[] = {
        {"cache and swap are not used", {100, 10, 20, 5, 40, 70, 1}, 35, 65, 0.35},
        {"more used than installed", {100, 60, 50, 10, 0, 0, 1}, 120, 0, 1.2},
        {"exactly full", {100, 100, 0, 0, 0, 0, 1}, 100, 0, 1.0},
        {"nothing installed", {0, 5, 0, 0, 0, 0, 1}, 5, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.s.used(), c.used);
        EXPECT_EQ(c.s.free(), c.free);
        EXPECT_DOUBLE_EQ(c.s.usedFraction(), c.fraction);
    }
}

TEST(MemorySnapshot, PageCountsTimesPageSize) {
    FakeKernelMemory kernel;
    kernel.physical = 16ull << 30;
    kernel.reading.pageSize = 16384;
    kernel.reading.pages =
        VmCounters{.wired = 100, .purgeable = 30, .compressor = 7, .external = 50, .internal = 200};
    kernel.reading.swapUsed = 12345;
    kernel.reading.pressure = 2;

    const MemSnapshot s = Memory::snapshot(kernel);
    EXPECT_EQ(s.total, 16ull << 30);
    EXPECT_EQ(s.wired, 100u * 16384);
    EXPECT_EQ(s.compressed, 7u * 16384);
    // Purgeable pages move from application memory to the cache.
    EXPECT_EQ(s.app, 170u * 16384);
    EXPECT_EQ(s.cached, 80u * 16384);
    EXPECT_EQ(s.app + s.cached, (200u + 50u) * 16384);
    EXPECT_EQ(s.swapUsed, 12345u);
    EXPECT_EQ(s.pressure, 2);
}

TEST(MemorySnapshot, PurgeableAtOrAboveInternalGivesNoAppMemory) {
    FakeKernelMemory kernel;
    kernel.reading.pageSize = 4096;
    for (uint64_t purgeable : {200u, 201u, 1000u}) {
        kernel.reading.pages = VmCounters{.purgeable = purgeable, .internal = 200};
        EXPECT_EQ(Memory::snapshot(kernel).app, 0u) << purgeable;
    }
}

TEST(MemorySnapshot, UnreadableCountersLeaveOnlyTotal) {
    FakeKernelMemory kernel;
    kernel.physical = 8ull << 30;
    kernel.reading.pageSize = 4096;
    kernel.reading.pages = std::nullopt;
    // Even if a backend filled them, swap and pressure count only with the counters.
    kernel.reading.swapUsed = 999;
    kernel.reading.pressure = 4;

    const MemSnapshot s = Memory::snapshot(kernel);
    EXPECT_EQ(s, (MemSnapshot{.total = 8ull << 30}));
    EXPECT_EQ(s.free(), s.total);
    EXPECT_EQ(kernel.reads, 1);
}

TEST(MemorySnapshot, UnreadableSwapOrPressureFallBackAlone) {
    FakeKernelMemory kernel;
    kernel.physical = 1000 * 4096;
    kernel.reading.pageSize = 4096;
    kernel.reading.pages = VmCounters{.wired = 10};
    const MemSnapshot s = Memory::snapshot(kernel);
    EXPECT_EQ(s.wired, 10u * 4096);
    EXPECT_EQ(s.swapUsed, 0u);
    EXPECT_EQ(s.pressure, 1);
}

}  // namespace
}  // namespace brisolo
