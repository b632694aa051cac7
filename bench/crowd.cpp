// N sleeping child processes, for the figures measured at a given process count: each
// ends with this program (which ends on SIGTERM or when its standard input closes).
//   crowd N    prints "ready" once all N run
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    const pid_t parent = ::getpid();
    for (long i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(0);
            for (;;) ::pause();
        }
    }
    std::puts("ready");
    std::fflush(stdout);
    // Children die with this process (their death signal), however it ends.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (::poll(&in, 1, -1) < 0) {
    }
    return 0;
}
