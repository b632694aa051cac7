// A stand-in for an application or a background service: holds the memory it was asked
// for, says "ready PID" on standard output, and sleeps until it is killed.
//   sleeper MIB [CHILD_MIB]   with CHILD_MIB, also starts one child of its own first
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void holdAndReport(long mib) {
    const size_t bytes = static_cast<size_t>(mib) << 20;
    if (bytes > 0) {
        // volatile: the block is never read, and the compiler would drop the writes.
        volatile char* block = static_cast<volatile char*>(std::malloc(bytes));
        if (block == nullptr) std::_Exit(2);
        for (size_t i = 0; i < bytes; i += 4096) block[i] = 1;  // touched, so it is resident
    }
    std::printf("ready %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (argc > 2) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The child must not outlive the helper that the test kills.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() == 1) std::_Exit(0);
            holdAndReport(std::strtol(argv[2], nullptr, 10));
            for (;;) ::pause();
        }
    }
    holdAndReport(mib);
    for (;;) ::pause();
}
