// A background process for the tests: "sleep" waits to be ended, "ignore-term" survives
// SIGTERM. Prints "ready" once its signal handling is set. Ends with its parent, so a
// supervisor's copy never outlives the test.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 1;  // the parent had already gone
    if (argc > 1 && std::strcmp(argv[1], "ignore-term") == 0) ::signal(SIGTERM, SIG_IGN);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) ::pause();
}
