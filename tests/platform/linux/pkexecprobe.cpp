// Runs one line through the privileged runner and prints its answer, so a test can ask
// as another user.
#include <cstdio>

#include "platform/linux/pkexecrunner.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    using brisolo::AdminOutcome;
    const AdminOutcome outcome =
        brisolo::linux_backend::PkexecRunner().run(QString::fromLocal8Bit(argv[1])).outcome;
    const char* names[] = {"done",         "cancelled",   "noAgent", "notAuthorized",
                           "batchRefused", "flushFailed", "failed"};
    std::puts(names[static_cast<int>(outcome)]);
    return 0;
}
