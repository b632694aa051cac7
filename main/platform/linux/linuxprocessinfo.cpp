#include "platform/linux/linuxprocessinfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/linux/decimal.h"

namespace brisolo::linux_backend {

std::optional<QByteArray> executableAt(int procDir) {
    std::array<char, 4096> buffer;
    const ssize_t n = ::readlinkat(procDir, "exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::nullopt;
    QByteArray path(buffer.data(), n);

    static constexpr char kDeleted[] = " (deleted)";
    if (path.endsWith(kDeleted)) {
        struct stat st {};
        if (::fstatat(procDir, "exe", &st, 0) == 0 && st.st_nlink == 0) {
            path.chop(sizeof kDeleted - 1);
        }
    }
    return path;
}

std::optional<QByteArray> LinuxProcessInfo::executablePath(int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    const std::string folder = "/proc/" + std::to_string(pid);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    std::optional<QByteArray> path = executableAt(dir);
    ::close(dir);
    return path;
}

int32_t LinuxProcessInfo::ownPid() const {
    return static_cast<int32_t>(::getpid());
}

uint32_t LinuxProcessInfo::ownUid() const {
    return static_cast<uint32_t>(::getuid());
}

std::vector<int32_t> runningPids(std::optional<uid_t> owner) {
    std::vector<int32_t> pids;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return pids;
    const int procFd = ::dirfd(proc);
    while (const dirent* entry = ::readdir(proc)) {
        const std::optional<int32_t> pid = parseDecimal<int32_t>(entry->d_name);
        if (!pid || *pid <= 0) continue;
        struct stat st {};
        if (owner && (::fstatat(procFd, entry->d_name, &st, 0) != 0 || st.st_uid != *owner))
            continue;
        pids.push_back(*pid);
    }
    ::closedir(proc);
    return pids;
}

}  // namespace brisolo::linux_backend
