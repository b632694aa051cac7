#pragma once

#include <fcntl.h>

#include <QByteArray>
#include <optional>
#include <string>

namespace brisolo::linux_backend {

// Reads `name` (relative to the directory `dirFd`, or absolute) to its end; /proc files
// report size 0, so their size is never asked. Stops after `limit` bytes. Absent when the
// file cannot be opened or a read fails, as when its process has gone.
std::optional<QByteArray> readWholeFile(int dirFd, const char* name, qsizetype limit);

inline std::optional<QByteArray> readWholeFile(const char* path, qsizetype limit) {
    return readWholeFile(AT_FDCWD, path, limit);
}

// `path` with its links and ".." resolved; empty when it does not exist.
std::string realPath(const std::string& path);

}  // namespace brisolo::linux_backend
