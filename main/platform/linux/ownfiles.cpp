#include "platform/ownfiles.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/trustedpath.h"

namespace brisolo {

namespace {

// The file an open descriptor is of, as the kernel names it; empty when unknown.
std::string linkTarget(const std::string& link) {
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

// The folder of the running executable; empty when unknown.
std::string executableDir() {
    const std::string self = linkTarget("/proc/self/exe");
    return self.substr(0, self.rfind('/'));
}

// `path` without its ".." steps, so that a message names the file a user can look for.
std::string tidy(const std::string& path) {
    return std::filesystem::path(path).lexically_normal();
}

int openOwnFile(const char* file, std::string& errors, std::string* opened) {
    const std::string dir = executableDir();
    const std::string candidates[] = {dir + "/" + file,
                                      tidy(dir + "/" BRISOLO_OWN_FILES_DIR "/" + file)};
    // Whoever may change the file runs code as us: only our own files and root's count.
    const std::vector<uid_t> owners{::geteuid(), 0};
    for (const std::string& path : candidates) {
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
        if (opened) *opened = path;
        return fd;
    }
    return -1;
}

std::vector<std::string> ownPrograms() {
    std::vector<std::string> programs{linkTarget("/proc/self/exe")};
    const std::string dir = executableDir();
    // Side by side in a build tree; installed, the window program in the library folder,
    // the agent in the program folder.
    for (const std::string& path : {dir + "/brisolo", dir + "/brisolo-window",
                                    tidy(dir + "/" BRISOLO_OWN_FILES_DIR "/brisolo-window"),
                                    tidy(dir + "/" BRISOLO_AGENT_DIR "/brisolo")}) {
        std::error_code error;
        const std::string real = std::filesystem::canonical(path, error);
        if (!error && std::find(programs.begin(), programs.end(), real) == programs.end())
            programs.push_back(real);
    }
    return programs;
}

std::string windowProgram() {
    std::string errors, path;
    if (const int fd = openOwnFile("brisolo-window", errors); fd >= 0) {
        // Started by the name of where it really lies: folders that only its owners can
        // change, so it is still the file judged.
        path = linkTarget("/proc/self/fd/" + std::to_string(fd));
        if (path.empty()) errors += std::string("\n  brisolo-window: ") + std::strerror(errno);
        ::close(fd);
    }
    if (path.empty())
        std::fprintf(stderr, "brisolo: das Fenster kann nicht gestartet werden:%s\n",
                     errors.c_str());
    return path;
}

}  // namespace brisolo
