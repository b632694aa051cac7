#include "platform/trustedpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace brisolo {

namespace {

std::string checkOne(const struct stat& st, const std::string& path, bool folder,
                     const std::vector<uid_t>& owners) {
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return path + (folder ? " ist kein Ordner" : " ist keine gewöhnliche Datei");
    if (std::find(owners.begin(), owners.end(), st.st_uid) == owners.end())
        return path + " gehört einem anderen Benutzer (UID " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
    if (folder && st.st_uid == 0 && (st.st_mode & S_ISVTX)) return {};
    return path + " ist auch für andere beschreibbar";
}

std::string checkFolders(std::string path, const std::vector<uid_t>& owners) {
    while (true) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return path + " ist kein absoluter Pfad";
        path.resize(slash == 0 ? 1 : slash);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return path + " ist nicht lesbar";
        if (std::string why = checkOne(st, path, true, owners); !why.empty()) return why;
        if (path == "/") return {};
    }
}

}  // namespace

std::string distrustOf(const std::string& path, const std::vector<uid_t>& owners) {
    if (!path.starts_with('/')) return path + " ist kein absoluter Pfad";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + " ist nicht lesbar";
    if (std::string why = checkOne(st, path, false, owners); !why.empty()) return why;
    return checkFolders(path, owners);
}

std::string distrustOfOpened(int fd, const std::string& path, const std::vector<uid_t>& owners) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return path + " ist nicht lesbar";
    if (std::string why = checkOne(st, path, false, owners); !why.empty()) return why;
    // The folders the opened file really lies in, whatever links the name went through.
    char real[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), real, sizeof real - 1);
    if (n <= 0) return path + " ist nicht auffindbar";
    return checkFolders(std::string(real, size_t(n)), owners);
}

}  // namespace brisolo
