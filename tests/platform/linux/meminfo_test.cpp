#include "platform/linux/meminfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fstream>
#include <sstream>

#include "memory/memory.h"
#include "platform/linux/linuxkernelmemory.h"
#include "support/tempdir.h"

namespace brisolo {
void PrintTo(const MemoryCategories& c, std::ostream* out) {
    *out << "wired " << c.wired << " app " << c.app << " compressed " << c.compressed << " cached "
         << c.cached;
}
}  // namespace brisolo

namespace brisolo::linux_backend {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(BRISOLO_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr uint64_t KiB = 1024;

TEST(Meminfo, CapturedMachines) {
    struct Case {
        const char* name;
        const char* meminfo;
        const char* zram;  // mm_stat of the one zram device, or none
        MemoryCategories memory;
        uint64_t swapUsed;
        bool pressureRead;
    };
    const Case cases[] = {
        {.name = "idle server, empty zram device",
         .meminfo = "meminfo-zram-idle.txt",
         .zram = nullptr,
         .memory = {.wired = 353554432, .app = 23793664, .compressed = 0, .cached = 197341184},
         .swapUsed = 0,
         .pressureRead = false},
        {.name = "desktop with zswap",
         .meminfo = "meminfo-zswap-desktop.txt",
         .zram = nullptr,
         .memory = {.wired = 1243918336,
                    .app = 9686564864,
                    .compressed = 422232064,
                    .cached = 4640272384},
         .swapUsed = 1572864ull * 1024,
         .pressureRead = true},
        {.name = "laptop with zram swap, kernel without a Zswap line",
         .meminfo = "meminfo-zram-laptop-5.15.txt",
         .zram = "zram0-mm_stat.txt",
         .memory =
             {.wired = 606982144, .app = 5240664064, .compressed = 412876800, .cached = 1843163136},
         .swapUsed = 1381696ull * 1024 - 1300000768ull,
         .pressureRead = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Meminfo info = parseMeminfo(fixture(c.meminfo));
        const ZramUsage zram = c.zram ? parseZramMmStat(fixture(c.zram)).value() : ZramUsage{};
        const auto memory = categoriesFrom(info, zram);
        ASSERT_TRUE(memory);
        EXPECT_EQ(*memory, c.memory);
        // Used is exactly what `free` calls used.
        EXPECT_EQ(memory->wired + memory->app + memory->compressed,
                  *info.memTotal - *info.memAvailable);
        EXPECT_EQ(swapUsedFrom(info, zram), c.swapUsed);
        EXPECT_EQ(pressureWorthReading(info), c.pressureRead);
    }
}

TEST(Meminfo, DamagedTexts) {
    const std::string base =
        "MemTotal:  1000 kB\nMemAvailable:  600 kB\nAnonPages:  200 kB\nShmem:  40 kB\n"
        "Active(file):  80 kB\nInactive(file):  20 kB\nSwapTotal:  100 kB\nSwapFree:  40 kB\n";
    struct Case {
        const char* name;
        std::string text;
        std::optional<MemoryCategories> memory;
        std::optional<uint64_t> swap;
    };
    const Case cases[] = {
        {"intact", base,
         MemoryCategories{.wired = 160 * KiB, .app = 240 * KiB, .cached = 100 * KiB}, 60 * KiB},
        {"empty", "", std::nullopt, std::nullopt},
        {"no MemAvailable", "MemTotal: 1000 kB\nAnonPages: 10 kB\n", std::nullopt, std::nullopt},
        {"garbage MemTotal", "MemTotal: lots kB\nMemAvailable: 5 kB\n", std::nullopt, std::nullopt},
        {"MemTotal beyond 64 bits", "MemTotal: 99999999999999999999 kB\nMemAvailable: 5 kB\n",
         std::nullopt, std::nullopt},
        {"MemTotal whose bytes overflow", "MemTotal: 18014398509481984 kB\nMemAvailable: 5 kB\n",
         std::nullopt, std::nullopt},
        {"missing unit", "MemTotal: 1000\nMemAvailable: 600 kB\n", std::nullopt, std::nullopt},
        {"optional lines missing", "MemTotal: 1000 kB\nMemAvailable: 600 kB\n",
         MemoryCategories{.wired = 400 * KiB}, std::nullopt},
        {"garbage in an optional line counts as absent",
         "MemTotal: 1000 kB\nMemAvailable: 600 kB\nAnonPages: -5 kB\nShmem: 1e3 kB\n",
         MemoryCategories{.wired = 400 * KiB}, std::nullopt},
        {"anonymous memory above used is capped",
         "MemTotal: 1000 kB\nMemAvailable: 900 kB\nAnonPages: 5000 kB\n",
         MemoryCategories{.app = 100 * KiB}, std::nullopt},
        {"available above total", "MemTotal: 1000 kB\nMemAvailable: 1200 kB\nAnonPages: 5 kB\n",
         MemoryCategories{}, std::nullopt},
        {"lines without colon and binary noise",
         "junk\n\x01\x02\xff\nMemTotal: 1000 kB\nMemAvailable: 600 kB\n:\n",
         MemoryCategories{.wired = 400 * KiB}, std::nullopt},
        {"swap free above total", base + "SwapFree: 400 kB\n",
         MemoryCategories{.wired = 160 * KiB, .app = 240 * KiB, .cached = 100 * KiB}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Meminfo info = parseMeminfo(c.text);
        EXPECT_EQ(categoriesFrom(info, {}), c.memory);
        EXPECT_EQ(swapUsedFrom(info, {}), c.swap);
    }
}

TEST(Meminfo, CompressedMemoryIsCappedAtUsed) {
    const Meminfo info = parseMeminfo("MemTotal: 1000 kB\nMemAvailable: 900 kB\nZswap: 80 kB\n");
    const auto memory = categoriesFrom(info, ZramUsage{0, 64 * KiB});
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->compressed, 100 * KiB);
    EXPECT_EQ(memory->wired + memory->app, 0u);
}

TEST(Meminfo, ZramAndPressureTexts) {
    EXPECT_EQ(parseZramMmStat("1 2 3 4 5 6 7 8\n")->memUsedTotal, 3u);
    EXPECT_EQ(parseZramMmStat("  10\t20 30")->origDataSize, 10u);
    for (const char* bad : {"", "1 2", "1 x 3 4", "-1 2 3", "\xff\xfe"}) {
        EXPECT_EQ(parseZramMmStat(bad), std::nullopt) << bad;
    }

    struct Case {
        const char* name;
        const char* text;
        std::optional<int64_t> level;
    };
    const Case cases[] = {
        {"calm",
         "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         1},
        {"some stalls",
         "some avg10=10.00 avg60=2.00 avg300=0.00 total=9\n"
         "full avg10=9.99 avg60=0.00 avg300=0.00 total=3\n",
         2},
        {"full stalls",
         "some avg10=45.10 avg60=2.00 avg300=0.00 total=9\n"
         "full avg10=12.50 avg60=0.00 avg300=0.00 total=3\n",
         4},
        {"no full line", "some avg10=11.00 avg60=0.00 avg300=0.00 total=0\n", 2},
        {"empty (no PSI)", "", std::nullopt},
        {"garbled number", "some avg10=abc avg60=0.00\n", std::nullopt},
        {"no some line", "full avg10=50.00\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsePressure(c.text), c.level);
    }
}

// The reader on files laid out like /proc and /sys, then on the real ones.
TEST(LinuxKernelMemory, ReadsTheFilesItIsPointedAt) {
    const testing::TempDir dir;
    const QString meminfo =
        dir.write("meminfo", QByteArray::fromStdString(fixture("meminfo-zram-laptop-5.15.txt")));
    dir.write("block/zram0/mm_stat", QByteArray::fromStdString(fixture("zram0-mm_stat.txt")));
    dir.write("block/zram1/mm_stat", "garbage\n");
    dir.write("block/sda/mm_stat", "1 1 999999999 0\n");  // not zram
    const QString psi = dir.write("pressure",
                                  "some avg10=20.00 avg60=0 avg300=0 total=1\n"
                                  "full avg10=1.00 avg60=0 avg300=0 total=1\n");
    const LinuxKernelMemory kernel(
        {meminfo.toStdString(), dir.filePath("block").toStdString(), psi.toStdString()});
    const KernelReading reading = kernel.read();
    ASSERT_TRUE(reading.memory);
    EXPECT_EQ(reading.memory->compressed, 412876800u);
    EXPECT_EQ(reading.swapUsed, 1381696ull * 1024 - 1300000768ull);
    EXPECT_EQ(reading.pressure, 2);

    // A zram swap device set up later is found: its swap changes SwapTotal.
    dir.write("block/zram2/mm_stat", "4096 100 40960 0 0 0 0 0\n");
    EXPECT_EQ(kernel.read().memory->compressed, 412876800u);
    dir.write("meminfo",
              QByteArray::fromStdString(fixture("meminfo-zram-laptop-5.15.txt"))
                  .replace("SwapTotal:       3995164 kB", "SwapTotal:       4995164 kB"));
    EXPECT_EQ(kernel.read().memory->compressed, 412876800u + 40960u);

    // No PSI on this kernel: pressure is unknown, which the snapshot reads as normal.
    QFile::remove(psi);
    EXPECT_EQ(kernel.read().pressure, std::nullopt);
    EXPECT_EQ(Memory::snapshot(kernel).pressure, 1);

    // Garbled meminfo: nothing but the total.
    dir.write("meminfo", "MemTotal: x\n");
    const KernelReading garbled = kernel.read();
    EXPECT_FALSE(garbled.memory);
    EXPECT_FALSE(garbled.swapUsed);
    EXPECT_FALSE(garbled.pressure);
}

TEST(LinuxKernelMemory, RealSystem) {
    const LinuxKernelMemory kernel;
    const MemSnapshot s = Memory::snapshot(kernel);
    const Meminfo now = parseMeminfo([] {
        std::ifstream in("/proc/meminfo");
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }());
    ASSERT_TRUE(now.memTotal);
    EXPECT_EQ(s.total, *now.memTotal);
    EXPECT_GT(s.used(), 0u);
    EXPECT_LT(s.used(), s.total);
    EXPECT_GE(s.pressure, 1);
}

}  // namespace
}  // namespace brisolo::linux_backend
