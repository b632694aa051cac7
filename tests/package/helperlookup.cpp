// Prints the helper the Linux runner would use for the program at argv[1], so the install
// test can check that the installed layout is the one the runner looks for.
#include <cstdio>

#include "platform/linux/pkexecrunner.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::puts(brisolo::linux_backend::helperFor(argv[1]).c_str());
    return 0;
}
