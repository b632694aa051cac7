#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <array>
#include <cstdio>

#include "memory/memory.h"
#include "platform/linux/linuxkernelmemory.h"
#include "platform/linux/posixtoolrunner.h"

namespace {

using namespace brisolo;

size_t bareRead(const char* path, std::array<char, 8192>& buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// The floor a snapshot is measured against: the two kernel files read, nothing parsed.
void BM_BareMeminfoAndPressureRead(benchmark::State& state) {
    std::array<char, 8192> buffer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareRead("/proc/meminfo", buffer));
        benchmark::DoNotOptimize(bareRead("/proc/pressure/memory", buffer));
    }
}
BENCHMARK(BM_BareMeminfoAndPressureRead)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Snapshot(benchmark::State& state) {
    const linux_backend::LinuxKernelMemory kernel;
    for (auto _ : state) benchmark::DoNotOptimize(Memory::snapshot(kernel));
}
BENCHMARK(BM_Snapshot)->Repetitions(9)->ReportAggregatesOnly(true);

// A table shaped like ps's: right-aligned columns that widen with their values.
QString syntheticTable(int lines) {
    QString text;
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "%7d %7d %9d %5d\n", 300 + i * 7, 1 + i % 50,
                      1000 + i * 331 % 900000, i % 3 ? 1000 : 0);
        text += QLatin1String(line);
    }
    return text;
}

void BM_ParseProcRow1200Lines(benchmark::State& state) {
    const QString table = syntheticTable(1200);
    for (auto _ : state) benchmark::DoNotOptimize(parseProcessTable(table));
    state.SetItemsProcessed(state.iterations() * 1200);
}
BENCHMARK(BM_ParseProcRow1200Lines);

void BM_ProcessTable(benchmark::State& state) {
    const linux_backend::PosixToolRunner tools;
    size_t processes = 0;
    for (auto _ : state) processes = Memory::processTable(tools).size();
    state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_ProcessTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
