// Moves the free memory by MIB mebibytes every PERIOD_MS milliseconds: takes and touches
// them for one period, then hands them back for the next, so that a figure refreshed once a
// period changes at (nearly) every refresh. Ends on SIGTERM.
//   churn MIB PERIOD_MS
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const size_t bytes = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300) << 20;
    const useconds_t period = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 3000) * 1000;
    for (;;) {
        void* block =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return 1;
        std::memset(block, 1, bytes);
        ::usleep(period);
        ::munmap(block, bytes);
        ::usleep(period);
    }
}
