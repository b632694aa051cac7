// Runs the cache-only batch through the privileged runner and prints how it ended, so a test
// can ask as another user.
#include <cstdio>

#include "platform/linux/pkexecrunner.h"

int main() {
    using brisolo::AdminOutcome;
    switch (brisolo::linux_backend::PkexecRunner().run({}).outcome) {
        case AdminOutcome::done:
            std::puts("done");
            break;
        case AdminOutcome::cancelled:
            std::puts("cancelled");
            break;
        case AdminOutcome::noAgent:
            std::puts("noAgent");
            break;
        case AdminOutcome::notAuthorized:
            std::puts("notAuthorized");
            break;
        case AdminOutcome::batchRefused:
            std::puts("batchRefused");
            break;
        case AdminOutcome::untrusted:
            std::puts("untrusted");
            break;
        case AdminOutcome::flushFailed:
            std::puts("flushFailed");
            break;
        case AdminOutcome::failed:
            std::puts("failed");
            break;
    }
    return 0;
}
