#include "platform/linux/sessioncopies.h"

#include <cstdlib>
#include <string>

#include "platform/linux/readfile.h"

namespace brisolo::linux_backend {

SessionMark parseSessionMark(std::string_view environ) {
    SessionMark mark;
    bool haveBus = false, haveSession = false;
    while (!environ.empty()) {
        const size_t end = environ.find('\0');
        const std::string_view entry = environ.substr(0, end);
        environ = end == std::string_view::npos ? std::string_view() : environ.substr(end + 1);
        const auto take = [&](std::string_view name, QByteArray& field, bool& seen) {
            if (seen || entry.size() <= name.size() || entry.substr(0, name.size()) != name ||
                entry[name.size()] != '=')
                return;
            seen = true;
            const std::string_view value = entry.substr(name.size() + 1);
            field = QByteArray(value.data(), static_cast<qsizetype>(value.size()));
        };
        take("DBUS_SESSION_BUS_ADDRESS", mark.busAddress, haveBus);
        take("XDG_SESSION_ID", mark.loginSession, haveSession);
    }
    return mark;
}

bool sameSession(const SessionMark& own, const SessionMark& other) {
    if (!own.busAddress.isEmpty() && !other.busAddress.isEmpty())
        return own.busAddress == other.busAddress;
    return !own.loginSession.isEmpty() && own.loginSession == other.loginSession;
}

SessionMark ownSessionMark() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* session = std::getenv("XDG_SESSION_ID");
    return {QByteArray(bus ? bus : ""), QByteArray(session ? session : "")};
}

SessionMark sessionMarkOf(int32_t pid) {
    if (pid <= 0) return {};
    // The environment of a long-lived desktop program is a few kilobytes.
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    const std::optional<QByteArray> text = readWholeFile(path.c_str(), 256 * 1024);
    return text ? parseSessionMark(
                      std::string_view(text->constData(), static_cast<size_t>(text->size())))
                : SessionMark{};
}

bool isWindowCommandLine(std::string_view cmdline) {
    while (!cmdline.empty()) {
        const size_t end = cmdline.find('\0');
        if (cmdline.substr(0, end) == "--ui") return true;
        if (end == std::string_view::npos) break;
        cmdline.remove_prefix(end + 1);
    }
    return false;
}

bool isWindowProcess(int32_t pid) {
    if (pid <= 0) return false;
    const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
    const std::optional<QByteArray> text = readWholeFile(path.c_str(), 64 * 1024);
    return text && isWindowCommandLine(
                       std::string_view(text->constData(), static_cast<size_t>(text->size())));
}

std::vector<ProcessIdentity> sessionCopies(const std::vector<int32_t>& pids,
                                           const QByteArray& executable, const SessionMark& own,
                                           const CopyProbes& probes) {
    std::vector<ProcessIdentity> found;
    if (executable.isEmpty()) return found;
    const int32_t ownPid = probes.processes.ownPid();
    const uint32_t ownUid = probes.processes.ownUid();
    for (const int32_t pid : pids) {
        if (pid == ownPid) continue;
        // A cheap first sieve only; the verdict below reads the executable again, after
        // the identity.
        if (probes.processes.executablePath(pid) != executable) continue;
        const std::optional<ProcessIdentity> identity = probes.control.identify(pid);
        if (!identity || identity->uid != ownUid) continue;
        if (probes.processes.executablePath(pid) != executable) continue;
        if (!sameSession(own, probes.sessionOf(pid))) continue;
        if (!probes.isWindow(pid)) continue;
        // Read after the identity: what was read may be of a process that took the pid
        // since, so it must still be the one identified.
        if (probes.control.identify(pid) != identity) continue;
        found.push_back(*identity);
    }
    return found;
}

}  // namespace brisolo::linux_backend
