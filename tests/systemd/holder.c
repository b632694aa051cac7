// A stand-in for a vendor's background program: holds MIB mebibytes of touched memory and
// sleeps until a signal ends it. With --ignore-term it shrugs SIGTERM off, as a stubborn
// daemon does, so only SIGKILL ends it.
//   holder MIB [--ignore-term]
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    size_t mib = argc > 1 ? strtoul(argv[1], NULL, 10) : 16;
    if (argc > 2 && strcmp(argv[2], "--ignore-term") == 0) signal(SIGTERM, SIG_IGN);
    // Written through a volatile pointer, so the compiler keeps the pages it would drop.
    volatile char* block = malloc(mib << 20);
    for (size_t i = 0; block && i < (mib << 20); i += 4096) block[i] = 0x5a;
    for (;;) pause();
}
