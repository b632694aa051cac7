#include "platform/linux/linuxprocessinfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/decimal.h"
#include "platform/linux/procstat.h"
#include "platform/linux/readfile.h"
#include "platform/ownfiles.h"

namespace brisolo::linux_backend {

std::optional<QByteArray> LinuxProcessInfo::executablePath(int32_t pid) const {
    if (!m_executables) return readExecutable(pid);
    const auto known = m_executables->constFind(pid);
    if (known != m_executables->cend()) return *known;
    std::optional<QByteArray> path = readExecutable(pid);
    m_executables->insert(pid, path);
    return path;
}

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

std::optional<QByteArray> LinuxProcessInfo::readExecutable(int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    const std::string folder = "/proc/" + std::to_string(pid);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    std::optional<QByteArray> path = executableAt(dir);
    ::close(dir);
    return path;
}

std::optional<std::vector<ProcessSample>> LinuxProcessInfo::processTable() const {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return std::nullopt;
    static const uint64_t pageSize = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // No real stat or status file comes near this size.
    constexpr qsizetype kLimit = 65536;
    m_executables.emplace();
    std::vector<ProcessSample> samples;
    const int procFd = ::dirfd(proc);
    while (const dirent* entry = ::readdir(proc)) {
        const std::optional<int32_t> pid = parseDecimal<int32_t>(entry->d_name);
        if (!pid || *pid <= 0) continue;
        const int dir = ::openat(procFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) continue;  // it has just ended
        const std::optional<QByteArray> stat = readWholeFile(dir, "stat", kLimit);
        const std::optional<QByteArray> status =
            stat ? readWholeFile(dir, "status", kLimit) : std::nullopt;
        ::close(dir);
        if (!stat || !status) continue;
        const std::optional<ProcStat> fields =
            parseProcStat(std::string_view(stat->constData(), stat->size()));
        const std::optional<uint32_t> uid =
            parseEffectiveUid(std::string_view(status->constData(), status->size()));
        if (!fields || fields->pid != *pid || !uid) continue;
        // A size past 2^64 bytes is garbage, not a process.
        if (fields->rssPages > UINT64_MAX / pageSize) continue;
        samples.push_back({*pid, fields->ppid, fields->rssPages * pageSize, *uid, fields->startTime,
                           fields->state == 'Z' || fields->state == 'X'});
    }
    ::closedir(proc);
    m_tableOwners.clear();
    m_tableOwners.reserve(samples.size());
    for (const ProcessSample& s : samples) m_tableOwners.emplace_back(s.pid, s.uid);
    m_tableRead = std::chrono::steady_clock::now();
    return samples;
}

std::optional<std::vector<int32_t>> LinuxProcessInfo::tablePids(uint32_t uid) const {
    if (!m_executables || std::chrono::steady_clock::now() - m_tableRead > std::chrono::seconds(1))
        return std::nullopt;
    std::vector<int32_t> pids;
    for (const auto& [pid, owner] : m_tableOwners)
        if (owner == uid) pids.push_back(pid);
    return pids;
}

int32_t LinuxProcessInfo::ownPid() const {
    return static_cast<int32_t>(::getpid());
}

uint32_t LinuxProcessInfo::ownUid() const {
    return static_cast<uint32_t>(::getuid());
}

std::vector<QByteArray> LinuxProcessInfo::ownExecutables() const {
    std::vector<QByteArray> own;
    for (const std::string& program : ownPrograms())
        own.push_back(QByteArray::fromStdString(program));
    return own;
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
