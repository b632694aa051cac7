// Runs inside a fresh pid namespace (unshare -pf --mount-proc) as its init: forces a pid to
// be reused and checks that neither the backends nor the engine signal the newcomer.
// Prints one line per check ("PASS name" or "FAIL name: why") and exits 0 when all passed,
// 77 when the reuse could not be forced.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <cstdio>
#include <string>

#include "engine/cleaner.h"
#include "platform/linux/pkexecrunner.h"
#include "realplatform.h"
#include "support/childprocess.h"

using namespace std::chrono_literals;
using brisolo::ProcessIdentity;
using brisolo::testing::ChildProcess;

namespace {

int failures = 0;

void report(bool ok, const char* name, const char* why = "") {
    std::printf(ok ? "PASS %s\n" : "FAIL %s: %s\n", name, why);
    std::fflush(stdout);
    if (!ok) ++failures;
}

bool setLastPid(int32_t pid) {
    QFile file("/proc/sys/kernel/ns_last_pid");
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(pid)) > 0;
}

std::string self;

// A sleeping service helper (not a packaged file, so discovery offers it; not this program,
// which discovery takes for Brisolo itself), at `pid`, as nobody when `asNobody`.
std::unique_ptr<ChildProcess> sleeperAt(int32_t pid, bool asNobody) {
    if (!setLastPid(pid - 1)) return nullptr;
    std::vector<std::string> argv{SERVICE_HELPER, "sleep"};
    if (asNobody)
        argv.insert(argv.begin(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    auto child = std::make_unique<ChildProcess>(argv, true);
    if (!child->started() || child->pid() != pid || child->readLine(10s) != "ready") return nullptr;
    return child;
}

bool stillAlive(ChildProcess& child) {
    return !child.waitExit(100ms).has_value();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "sleep") {
        std::puts("ready");
        std::fflush(stdout);
        for (;;) ::pause();
    }
    self = argv[0];
    if (::getpid() != 1) {
        std::puts("FAIL setup: not the init of a new pid namespace");
        return 1;
    }
    std::puts("started");
    std::fflush(stdout);
    QCoreApplication app(argc, argv);
    brisolo::linux_backend::LinuxProcessControl control;
    const brisolo::linux_backend::PkexecRunner root;

    // The backends: an identity recorded for one process, a newcomer under its pid.
    {
        std::optional<ProcessIdentity> recorded;
        if (auto first = sleeperAt(1000, false)) recorded = control.identify(first->pid());
        // Start times count in clock ticks: a newcomer within the same tick would look the
        // same, and outside a namespace no pid comes round again that fast.
        std::this_thread::sleep_for(30ms);
        auto newcomer = recorded ? sleeperAt(1000, false) : nullptr;
        if (!newcomer) return 77;
        report(control.identify(1000) != recorded, "newcomerHasAnotherIdentity");
        report(!control.signal(*recorded, SIGTERM), "userPathRefuses");
        // The helper, as root, finds another process under the recorded pid and leaves it.
        const brisolo::AdminResult result = root.run({brisolo::AdminStop{{}, *recorded}});
        report(result.ran(), "rootHelperRuns", result.errors.toUtf8().constData());
        report(stillAlive(*newcomer), "newcomerUntouched");
    }

    // The engine: the sheet records a user service and a root service; both end and others
    // take their pids before the run starts.
    {
        brisolo::testing::RealPlatform real;
        real.processes.uid = 65534;
        real.useStagedApps = true;
        real.useVirtualClock = true;
        auto userService = sleeperAt(2000, true);
        auto rootService = sleeperAt(3000, false);
        if (!userService || !rootService) return 77;
        const brisolo::Platform platform = real.platform();
        brisolo::Cleaner cleaner(platform);
        cleaner.prepareExtreme();
        // The scan's tools run on a pool thread; the sheet opens once they are in.
        for (int i = 0; i < 3 && cleaner.stage() != brisolo::Cleaner::Stage::Confirming; ++i) {
            QThreadPool::globalInstance()->waitForDone(10000);
            QCoreApplication::processEvents();
        }
        bool listed = cleaner.services().size() == 2;
        for (const auto& service : cleaner.services())
            listed = listed && service.isRoot == (service.id == 3000) &&
                     (service.id == 2000 || service.id == 3000);
        report(listed, "sheetListsBothServices", "the scan did not offer the two sleepers");

        userService.reset();
        rootService.reset();
        std::this_thread::sleep_for(30ms);
        auto userNewcomer = sleeperAt(2000, true);
        auto rootNewcomer = sleeperAt(3000, false);
        if (!userNewcomer || !rootNewcomer) return 77;

        cleaner.start(true);
        // Virtual time for the fixed waits, real time for the script on its pool thread.
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (cleaner.stage() != brisolo::Cleaner::Stage::Done &&
               std::chrono::steady_clock::now() < giveUp) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            real.virtualClock.advance(50ms);
            std::this_thread::sleep_for(1ms);
        }
        real.virtualClock.advance(1s);  // the stopped ticker wakes once more and ends
        report(cleaner.stage() == brisolo::Cleaner::Stage::Done, "runEnds",
               cleaner.stepText().toUtf8().constData());
        report(stillAlive(*userNewcomer), "stopServicesSparesNewcomer");
        report(stillAlive(*rootNewcomer), "privilegedBatchSparesNewcomer");
    }
    return failures == 0 ? 0 : 1;
}
