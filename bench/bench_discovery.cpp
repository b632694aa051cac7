// The scans of an extreme cleaning on one process table, against `processTable` alone,
// at this machine's process count and with 1,000 extra sleeping processes.
// Run as `bench_discovery --sleep` it is one of those sleepers itself: a program outside
// the system directories that no package owns, the costliest kind for the scans.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/apptargets.h"
#include "discovery/servicetargets.h"
#include "memory/memory.h"
#include "platform/linux/packageorigin.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/systemplatform.h"

extern char** environ;

namespace {

using namespace brisolo;

std::string g_self;

// Counts the tools the scans start, to show that no package tool runs per candidate.
class CountingToolRunner final : public ToolRunner {
public:
    std::optional<QByteArray> run(const QString& path,
                                  const QStringList& arguments) const override {
        ++runs;
        return m_real.run(path, arguments);
    }
    mutable int64_t runs = 0;

private:
    linux_backend::PosixToolRunner m_real;
};

// The sleepers this benchmark started, killed by their recorded pids and reaped.
class Sleepers {
public:
    ~Sleepers() { resize(0); }

    void resize(size_t count) {
        while (m_pids.size() > count) {
            const pid_t pid = m_pids.back();
            m_pids.pop_back();
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        while (m_pids.size() < count) {
            std::string sleepArg = "--sleep";
            char* argv[] = {g_self.data(), sleepArg.data(), nullptr};
            pid_t pid = -1;
            if (::posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, argv, environ) != 0) return;
            m_pids.push_back(pid);
        }
    }

private:
    std::vector<pid_t> m_pids;
};

Sleepers& sleepers() {
    static Sleepers s;
    return s;
}

// This machine's services, with every tool call of the scans counted.
struct RealBackends {
    CountingToolRunner tools;
    SystemPlatform system{tools};
    const Platform& platform() const { return system.platform(); }
};

RealBackends& backends() {
    static RealBackends b;
    return b;
}

void BM_ProcessTable(benchmark::State& state) {
    sleepers().resize(static_cast<size_t>(state.range(0)));
    RealBackends& real = backends();
    size_t rows = 0;
    for (auto _ : state) {
        const ProcessTable table = Memory::processTable(real.tools);
        rows = table.size();
        benchmark::DoNotOptimize(table.data());
    }
    state.counters["processes"] = static_cast<double>(rows);
}

void BM_PrepareExtremeScans(benchmark::State& state) {
    sleepers().resize(static_cast<size_t>(state.range(0)));
    RealBackends& real = backends();
    const Platform& platform = real.platform();
    platform.origin.verdict(
        QString::fromStdString(g_self));  // the package index is built once, up front
    size_t rows = 0, apps = 0, services = 0;
    const int64_t runsBefore = real.tools.runs;
    for (auto _ : state) {
        const ProcessTable table = Memory::processTable(real.tools);
        const QList<AppTarget> targets = scanApps(table, platform);
        const QList<ServiceTarget> found = scanServices(table, platform);
        rows = table.size();
        apps = static_cast<size_t>(targets.size());
        services = static_cast<size_t>(found.size());
    }
    state.counters["processes"] = static_cast<double>(rows);
    state.counters["apps"] = static_cast<double>(apps);
    state.counters["services"] = static_cast<double>(services);
    // ps, and the two systemctl calls where systemd runs: the same few tools however many
    // candidates there are.
    state.counters["tools_per_scan"] =
        static_cast<double>(real.tools.runs - runsBefore) / static_cast<double>(state.iterations());
}

void BM_PackageIndexBuild(benchmark::State& state) {
    for (auto _ : state) {
        const linux_backend::PackageOrigin origin;
        benchmark::DoNotOptimize(origin.verdict(QStringLiteral("/usr/bin/ps")));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--sleep") == 0) {
        for (;;) ::pause();
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    g_self.assign(self, static_cast<size_t>(n));

    // Interleaved, so that each pair is measured with the same processes running.
    for (const int extra : {0, 1000}) {
        benchmark::RegisterBenchmark("BM_ProcessTable", BM_ProcessTable)
            ->Arg(extra)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PrepareExtremeScans", BM_PrepareExtremeScans)
            ->Arg(extra)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_PackageIndexBuild", BM_PackageIndexBuild)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sleepers().resize(0);
    return 0;
}
