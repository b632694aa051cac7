#include "shell/moduleloader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/trustedpath.h"
#include "shell/processes.h"

namespace brisolo {

namespace {

// The folder of the running executable, from the kernel; empty when unknown.
std::string executableDir() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string full(path, static_cast<size_t>(n));
    return full.substr(0, full.rfind('/'));
}

}  // namespace

int runModule(const char* file, const char* entry, const char* what, int argc, char** argv) {
    const std::string dir = executableDir();
    const std::string candidates[] = {
        dir + "/" + file,
        // Without the "..", so that a message names the file a user can look for.
        std::filesystem::path(dir + "/" BRISOLO_MODULE_DIR "/" + file).lexically_normal(),
    };
    std::string errors;
    // Whoever may change the module runs code as us: only our own files and root's count.
    const std::vector<uid_t> owners{::geteuid(), 0};
    for (const std::string& path : candidates) {
        // The file is judged and loaded through one descriptor, so it cannot be swapped in
        // between; its folders are judged by name up to "/".
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            errors += "\n  " + path + ": " + std::strerror(errno);
            continue;
        }
        if (const std::string why = distrustOfOpened(fd, path, owners); !why.empty()) {
            ::close(fd);
            errors += "\n  " + path + ": nicht vertrauenswürdig, " + why;
            continue;
        }
        void* module =
            ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_LAZY | RTLD_LOCAL);
        ::close(fd);
        if (!module) {
            errors += "\n  " + path + ": " + ::dlerror();
            continue;
        }
        using Entry = int (*)(int, char**);
        if (const auto run = reinterpret_cast<Entry>(::dlsym(module, entry)))
            return run(argc, argv);
        errors += "\n  " + path + ": no entry";
    }
    std::fprintf(stderr, "brisolo: %s kann nicht geladen werden:%s\n", what, errors.c_str());
    return 1;
}

// The window process's code (Qt Quick, the QML views, the cleaning engine) is a module of
// its own, loaded only here: the agent, always running, never maps any of it.
int runWindowProcess(int argc, char** argv) {
    return runModule("brisolo-window.so", "brisolo_run_window_process", "das Fenster", argc, argv);
}

}  // namespace brisolo
