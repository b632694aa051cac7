#include "platform/ownfiles.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/readfile.h"
#include "platform/trustedpath.h"

namespace brisolo {

namespace {

// The file a link names, as the kernel gives it; empty when unknown.
std::string linkTarget(const std::string& link) {
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The running program's file, as the kernel names it.
std::string runningProgram() {
    return linkTarget("/proc/self/exe");
}

// Where `program` may lie, seen from the running program `self`: beside it (a build tree, or
// two programs of the library folder), then in the other folder of an install: the library
// folder seen from the agent's, the agent's seen from the library folder. Resolved with
// realpath, not std::filesystem: the always-running agent would map that part of libstdc++
// for this alone.
std::vector<std::string> placesOf(const std::string& self, const char* program) {
    const std::string dir = self.substr(0, self.rfind('/'));
    const bool agent = std::strcmp(program, kAgentProgram) == 0;
    std::string installed = dir + "/" + (agent ? BRISOLO_AGENT_DIR : BRISOLO_OWN_FILES_DIR);
    // Without the "..", so that a message names the file a user can look for.
    if (std::string real = linux_backend::realPath(installed); !real.empty())
        installed = std::move(real);
    const std::string places[] = {dir + "/" + program, installed + "/" + program};
    if (places[0] == places[1]) return {places[0]};
    return {places[0], places[1]};
}

// Opens `program` where placesOf finds it, judged through the descriptor returned (closed on
// exec) so that it cannot be swapped in between; `opened` is set to its place. -1 when no
// place holds one to trust, with each place's reason appended to `errors`.
int openOwnProgram(const char* program, std::string& errors, std::string& opened) {
    // Whoever may change the file runs code as us: only our own files and root's count.
    const std::vector<uid_t> owners{::geteuid(), 0};
    for (const std::string& path : placesOf(runningProgram(), program)) {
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
        opened = path;
        return fd;
    }
    return -1;
}

}  // namespace

std::string trustedOwnProgram(const char* program, const char* what) {
    std::string errors, path;
    if (const int fd = openOwnProgram(program, errors, path); fd >= 0) {
        // Started by the name of where it really lies: folders that only its owners can
        // change, so it is still the file judged.
        const std::string real = linkTarget("/proc/self/fd/" + std::to_string(fd));
        if (real.empty()) errors += "\n  " + path + ": " + std::strerror(errno);
        path = real;
        ::close(fd);
    }
    if (path.empty())
        std::fprintf(stderr, "brisolo: %s kann nicht gestartet werden:%s\n", what, errors.c_str());
    return path;
}

int becomeOwnProgram(const char* program, const char* what, char** argv) {
    const std::string path = trustedOwnProgram(program, what);
    if (path.empty()) return 1;
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "brisolo: %s kann nicht gestartet werden:\n  %s: %s\n", what, path.c_str(),
                 std::strerror(errno));
    return 1;
}

namespace {

std::string ownProgramPath(const std::string& self, const char* program) {
    for (const std::string& path : placesOf(self, program))
        if (std::string real = linux_backend::realPath(path); !real.empty()) return real;
    return {};
}

}  // namespace

std::string ownProgramPath(const char* program) {
    return ownProgramPath(runningProgram(), program);
}

std::vector<std::string> ownPrograms() {
    const std::string self = runningProgram();
    std::vector<std::string> programs{self};
    for (const char* program : {kAgentProgram, kTrayProgram, kWindowProgram})
        if (std::string path = ownProgramPath(self, program);
            !path.empty() && std::find(programs.begin(), programs.end(), path) == programs.end())
            programs.push_back(std::move(path));
    return programs;
}

}  // namespace brisolo
