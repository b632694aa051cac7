#include "shell/moduleloader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ownfiles.h"
#include "shell/processes.h"

namespace brisolo {

int runModule(const char* file, const char* entry, const char* what, int argc, char** argv) {
    std::string errors, path;
    // Loaded through the descriptor it was judged by.
    if (const int fd = openOwnFile(file, errors, &path); fd >= 0) {
        void* module =
            ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_LAZY | RTLD_LOCAL);
        ::close(fd);
        using Entry = int (*)(int, char**);
        if (!module)
            errors += "\n  " + path + ": " + ::dlerror();
        else if (const auto run = reinterpret_cast<Entry>(::dlsym(module, entry)))
            return run(argc, argv);
        else
            errors += "\n  " + path + ": no entry";
    }
    std::fprintf(stderr, "brisolo: %s kann nicht geladen werden:%s\n", what, errors.c_str());
    return 1;
}

// "--ui" typed by hand: this process becomes the window program, which the agent starts
// directly.
int runWindowProcess(int, char** argv) {
    const std::string program = windowProgram();
    if (program.empty()) return 1;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "brisolo: das Fenster kann nicht gestartet werden:\n  %s: %s\n",
                 program.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace brisolo
