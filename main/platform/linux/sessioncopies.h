#pragma once

#include <QByteArray>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/processcontrol.h"
#include "platform/processinfo.h"

namespace brisolo::linux_backend {

// What ties a process to a login session: its session bus and its logind session id, as
// its environment names them.
struct SessionMark {
    QByteArray busAddress;    // DBUS_SESSION_BUS_ADDRESS
    QByteArray loginSession;  // XDG_SESSION_ID

    bool operator==(const SessionMark&) const = default;
};

// The two variables of a /proc/PID/environ text (NUL-separated NAME=value entries); the
// first entry of each name counts, as getenv reads it. Garbage gives empty fields.
SessionMark parseSessionMark(std::string_view environ);

// Same session: the same bus address, or, where either has none, the same logind session.
// Nothing known on either side is never the same session.
bool sameSession(const SessionMark& own, const SessionMark& other);

// This process's mark, from its own environment.
SessionMark ownSessionMark();

// Another process's mark from /proc/PID/environ; empty when it cannot be read (another
// user's, or gone).
SessionMark sessionMarkOf(int32_t pid);

// Whether a /proc/PID/cmdline text (NUL-separated arguments) is of a window process: "--ui"
// as a whole argument, as the program itself decides.
bool isWindowCommandLine(std::string_view cmdline);

// Whether the process runs as a window process, from /proc/PID/cmdline; false when unread.
bool isWindowProcess(int32_t pid);

// What the search for copies reads about a process.
struct CopyProbes {
    const ProcessInfo& processes;
    const ProcessControl& control;
    std::function<SessionMark(int32_t pid)> sessionOf = sessionMarkOf;
    std::function<bool(int32_t pid)> isWindow = isWindowProcess;
};

// The window processes of `executable` in the session `own` among `pids`, for windows that
// own no bus name (left by an older agent); agents are never among them (a second agent
// that is just leaving must not be hit). Each pid passes, in this order: its identity
// (taken first, so a pid reused later cannot pass as the process checked), the same uid as
// ours, the same executable, the same session, the window's arguments, and the same
// identity again. The caller signals by identity.
std::vector<ProcessIdentity> sessionCopies(const std::vector<int32_t>& pids,
                                           const QByteArray& executable, const SessionMark& own,
                                           const CopyProbes& probes);

}  // namespace brisolo::linux_backend
