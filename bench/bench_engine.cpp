#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "engine/cleaner.h"
#include "support/fakes.h"

namespace {

using namespace brisolo;
using namespace brisolo::testing;

// Drives one run to done: virtual time jumps from sleeper to sleeper, so the plan's fixed
// waits cost nothing; while the flush is out on its pool thread, the loop waits for real.
void runToDone(Cleaner& cleaner, FakeClock& clock) {
    while (cleaner.stage() != Cleaner::Stage::Done) {
        const bool flushing = cleaner.progress() == 0.0;
        if (flushing) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        QCoreApplication::processEvents();
        const auto next = clock.nextWake();
        if (!next) break;
        clock.advance(std::chrono::ceil<std::chrono::milliseconds>(*next - clock.now()));
    }
}

FakePlatform& machine() {
    static FakePlatform fake = [] {
        FakePlatform f;
        f.kernel.physical = 16ull << 30;
        f.kernel.reading.pages = VmCounters{262144, 0, 0, 262144, 1048576};
        f.kernel.reading.pageSize = 4096;
        return f;
    }();
    return fake;
}

// What a gentle run costs on top of the flush and the plan's waits: two readings, the plan,
// the ticker, the hop to the pool thread and back, the closing sequence.
void BM_GentleRunOverhead(benchmark::State& state) {
    FakePlatform& fake = machine();
    Cleaner cleaner(fake.platform());
    for (auto _ : state) {
        cleaner.start(false);
        runToDone(cleaner, fake.clock);
        cleaner.reset();
        // The future's watcher is released with deleteLater, which no exec() loop handles here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["flushes"] = static_cast<double>(fake.privileged.batches.size());
    fake.privileged.batches.clear();
}
BENCHMARK(BM_GentleRunOverhead)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
