// The identity check that precedes every signal: reading a live process's identity from
// /proc, and a signal-0 probe through a pidfd with the check in between.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/linux/linuxprocesscontrol.h"

extern char** environ;

namespace {

using brisolo::linux_backend::LinuxProcessControl;

// A sleeping child for the duration of one benchmark, killed and reaped afterwards.
class Sleeper {
public:
    Sleeper() {
        char sleep[] = "/bin/sleep", seconds[] = "600";
        char* argv[] = {sleep, seconds, nullptr};
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv, environ) != 0) m_pid = -1;
    }
    ~Sleeper() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

void BM_Identify(benchmark::State& state) {
    Sleeper child;
    const LinuxProcessControl control;
    for (auto _ : state) benchmark::DoNotOptimize(control.identify(child.pid()));
}
BENCHMARK(BM_Identify)->Unit(benchmark::kMicrosecond);

void BM_ProbeThroughPidfd(benchmark::State& state) {
    Sleeper child;
    const LinuxProcessControl control;
    const auto identity = control.identify(child.pid());
    if (!identity) {
        state.SkipWithError("no child");
        return;
    }
    for (auto _ : state) {
        if (!control.signal(*identity, 0)) {
            state.SkipWithError("probe failed");
            break;
        }
    }
}
BENCHMARK(BM_ProbeThroughPidfd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
