// The scans of one "Extrem" as the window process runs them (the Cleaner's prepareExtreme
// on this machine's real services, from the click to the sheet's data), against one `ps -eo
// pid,ppid,uid,rss,lstart,comm` read to its end: the same processes listed with their owners and
// start times by the standard tool. The two alternate; this process and ps run on the cores given.
//   scans_vs_ps CROWD_PROGRAM EXTRA PAIRS CPUS    prints "SCANS_MS PS_MS" per pair
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/cleaner.h"
#include "pincpus.h"
#include "platform/systemplatform.h"

extern char** environ;

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Spawns `argv`, reads its output to the end and waits for it; false when it failed.
bool runToEnd(char* const argv[], pid_t* spawned = nullptr, int* keepOpen = nullptr) {
    int out[2], in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (failed) return false;
    char buffer[65536];
    if (spawned) {
        // A crowd: read up to its "ready" and keep it running.
        std::string seen;
        while (seen.find("ready") == std::string::npos) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, static_cast<size_t>(n));
        }
        *spawned = pid;
        *keepOpen = in[1];
        ::close(out[0]);
        return true;
    }
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
    ::close(in[1]);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: scans_vs_ps CROWD EXTRA PAIRS CPUS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    pinToCpus(argv[4]);
    const std::string extra = argv[2];
    const int pairs = std::atoi(argv[3]);
    pid_t crowd = 0;
    int crowdInput = -1;
    if (std::atoi(extra.c_str()) > 0) {
        char* crowdArgs[] = {argv[1], const_cast<char*>(extra.c_str()), nullptr};
        if (!runToEnd(crowdArgs, &crowd, &crowdInput)) return 1;
    }

    brisolo::SystemPlatform system;
    brisolo::Cleaner cleaner(system.platform());
    char ps[] = "/bin/ps", eo[] = "-eo", columns[] = "pid,ppid,uid,rss,lstart,comm";
    char* psArgs[] = {ps, eo, columns, nullptr};
    const auto scans = [&] {
        const double start = nowMs();
        cleaner.prepareExtreme();
        // The reading runs on a pool thread; the sheet opens when the stage says so.
        while (cleaner.stage() != brisolo::Cleaner::Stage::Confirming)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double elapsed = nowMs() - start;
        cleaner.reset();
        return elapsed;
    };
    const auto tool = [&] {
        const double start = nowMs();
        if (!runToEnd(psArgs)) return -1.0;
        return nowMs() - start;
    };
    // Once each to fill the caches and build the package index, not counted.
    scans();
    tool();
    for (int i = 0; i < pairs; ++i) {
        double a, b;
        if (i % 2) {
            b = tool();
            a = scans();
        } else {
            a = scans();
            b = tool();
        }
        std::printf("%.2f %.2f\n", a, b);
    }
    if (crowd > 0) {
        ::close(crowdInput);
        ::waitpid(crowd, nullptr, 0);
    }
    return 0;
}
