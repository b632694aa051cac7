// Takes its first argument, bytes as they are, as its process name (the kernel keeps 15 of
// them), says "ready" and sleeps until it is signalled.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::prctl(PR_SET_NAME, argv[1]) != 0) return 1;
    std::puts("ready");
    std::fflush(stdout);
    for (;;) ::pause();
}
