#pragma once

namespace brisolo {

// Loads the module `file`, one of Brisolo's own files, and runs its entry `entry`; returns
// its exit status, or 1 with a message that `what` cannot be loaded.
int runModule(const char* file, const char* entry, const char* what, int argc, char** argv);

}  // namespace brisolo
