#include "platform/linux/readfile.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace brisolo::linux_backend {

std::optional<QByteArray> readWholeFile(int dirFd, const char* name, qsizetype limit) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray data;
    std::array<char, 65536> chunk;
    while (data.size() < limit) {
        const size_t wanted = static_cast<size_t>(
            std::min<qsizetype>(limit - data.size(), static_cast<qsizetype>(chunk.size())));
        const ssize_t n = ::read(fd, chunk.data(), wanted);
        if (n > 0) {
            data.append(chunk.data(), n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return data;
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace brisolo::linux_backend
