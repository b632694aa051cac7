#include "platform/linux/linuxprocesscontrol.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/linux/decimal.h"
#include "platform/linux/readfile.h"

namespace brisolo::linux_backend {

namespace {

// glibc 2.36 declares these without C linkage for C++, so call the kernel directly.
int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}

int pidfdSendSignal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

}  // namespace

std::optional<ProcessIdentity> LinuxProcessControl::identify(int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    // Both files are read through one directory handle: if the pid is reused in between,
    // the handle refers to the old process and the second read fails instead of mixing two.
    const std::string path = "/proc/" + std::to_string(pid);
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    // No real stat or status file comes near this size.
    constexpr qsizetype kLimit = 65536;
    const std::optional<QByteArray> stat = readWholeFile(dir, "stat", kLimit);
    const std::optional<QByteArray> status =
        stat ? readWholeFile(dir, "status", kLimit) : std::nullopt;
    ::close(dir);
    if (!stat || !status) return std::nullopt;

    const std::optional<ProcStat> fields =
        parseProcStat(std::string_view(stat->constData(), stat->size()));
    if (!fields || fields->pid != pid || fields->state == 'Z' || fields->state == 'X')
        return std::nullopt;
    const std::optional<uint32_t> uid =
        parseEffectiveUid(std::string_view(status->constData(), status->size()));
    if (!uid) return std::nullopt;
    return ProcessIdentity{pid, fields->startTime, *uid};
}

bool LinuxProcessControl::signal(const ProcessIdentity& process, int signal) const {
    if (process.pid <= 0) return false;
    const int pidfd = pidfdOpen(process.pid);
    if (pidfd < 0) return false;
    const bool same = identify(process.pid) == process;
    const bool sent = same && pidfdSendSignal(pidfd, signal) == 0;
    ::close(pidfd);
    return sent;
}

}  // namespace brisolo::linux_backend
