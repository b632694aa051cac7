#include <cstring>

#include "shell/processes.h"

int main(int argc, char** argv) {
    // "--ui" as a whole argument anywhere selects the window process; look-alikes do not.
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--ui") == 0) return brisolo::runWindowProcess(argc, argv);
    return brisolo::runAgentProcess(argc, argv);
}
