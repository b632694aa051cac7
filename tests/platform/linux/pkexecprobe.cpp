// Runs one line through the privileged runner and prints its answer, so a test can ask
// as another user.
#include <cstdio>

#include "platform/linux/pkexecrunner.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const bool ok = brisolo::linux_backend::PkexecRunner().run(QString::fromLocal8Bit(argv[1]));
    std::puts(ok ? "true" : "false");
    return 0;
}
