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

TEST(MemorySnapshot, TakesTheBackendsCategories) {
    FakeKernelMemory kernel;
    kernel.physical = 16ull << 30;
    kernel.reading.memory =
        MemoryCategories{.wired = 1000, .app = 2000, .compressed = 300, .cached = 4000};
    kernel.reading.swapUsed = 12345;
    kernel.reading.pressure = 2;

    const MemSnapshot s = Memory::snapshot(kernel);
    EXPECT_EQ(s, (MemSnapshot{16ull << 30, 1000, 2000, 300, 4000, 12345, 2}));
    EXPECT_EQ(s.used(), 3300u);
    EXPECT_EQ(kernel.reads, 1);
}

TEST(MemorySnapshot, UnreadableCountersLeaveOnlyTotal) {
    FakeKernelMemory kernel;
    kernel.physical = 8ull << 30;
    kernel.reading.memory = std::nullopt;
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
    kernel.reading.memory = MemoryCategories{.wired = 10 * 4096};
    const MemSnapshot s = Memory::snapshot(kernel);
    EXPECT_EQ(s.wired, 10u * 4096);
    EXPECT_EQ(s.swapUsed, 0u);
    EXPECT_EQ(s.pressure, 1);
}

}  // namespace
}  // namespace brisolo
