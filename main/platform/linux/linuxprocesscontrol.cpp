#include "platform/linux/linuxprocesscontrol.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/linux/decimal.h"
#include "platform/linux/linuxprocessinfo.h"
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

// The identity of the process whose /proc folder `dir` is open, and its program when asked:
// one handle, so a pid reused in between fails the reads instead of mixing two processes.
std::optional<ProcessIdentity> identifyAt(int dir, int32_t pid,
                                          std::optional<QByteArray>* program = nullptr) {
    // No real stat or status file comes near this size.
    constexpr qsizetype kLimit = 65536;
    const std::optional<QByteArray> stat = readWholeFile(dir, "stat", kLimit);
    const std::optional<QByteArray> status =
        stat ? readWholeFile(dir, "status", kLimit) : std::nullopt;
    if (!stat || !status) return std::nullopt;
    if (program) *program = executableAt(dir);

    const std::optional<ProcStat> fields =
        parseProcStat(std::string_view(stat->constData(), stat->size()));
    if (!fields || fields->pid != pid || fields->state == 'Z' || fields->state == 'X')
        return std::nullopt;
    const std::optional<uint32_t> uid =
        parseEffectiveUid(std::string_view(status->constData(), status->size()));
    if (!uid) return std::nullopt;
    return ProcessIdentity{pid, fields->startTime, *uid};
}

int openProcDir(int32_t pid) {
    const std::string path = "/proc/" + std::to_string(pid);
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::optional<ProcessIdentity> LinuxProcessControl::identify(int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    const int dir = openProcDir(pid);
    if (dir < 0) return std::nullopt;
    std::optional<ProcessIdentity> identity = identifyAt(dir, pid);
    ::close(dir);
    return identity;
}

bool LinuxProcessControl::signal(const ProcessIdentity& process, int signal) const {
    return signalIfAdmitted(process, signal,
                            [](const std::optional<QByteArray>&) { return true; }) == Outcome::sent;
}

LinuxProcessControl::Outcome LinuxProcessControl::signalIfAdmitted(
    const ProcessIdentity& process, int signal,
    const std::function<bool(const std::optional<QByteArray>&)>& admit) const {
    if (process.pid <= 0) return Outcome::gone;
    const int pidfd = pidfdOpen(process.pid);
    if (pidfd < 0) return Outcome::gone;
    // The folder is opened after the pidfd: if it still shows the recorded identity, the
    // pidfd holds that same process.
    const int dir = openProcDir(process.pid);
    std::optional<QByteArray> program;
    const bool same = dir >= 0 && identifyAt(dir, process.pid, &program) == process;
    if (dir >= 0) ::close(dir);
    Outcome outcome = Outcome::gone;
    if (same && !admit(program))
        outcome = Outcome::refused;
    else if (same)
        outcome = pidfdSendSignal(pidfd, signal) == 0 ? Outcome::sent : Outcome::failed;
    ::close(pidfd);
    return outcome;
}

}  // namespace brisolo::linux_backend
