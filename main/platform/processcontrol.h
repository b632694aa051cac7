#pragma once

#include <cstdint>
#include <optional>

namespace brisolo {

// Who a process is. A pid alone is not enough: pids are reused within seconds.
struct ProcessIdentity {
    int32_t pid = 0;
    uint64_t startTime = 0;  // in clock ticks since boot
    uint32_t uid = 0;

    bool operator==(const ProcessIdentity&) const = default;
};

// The first hundred pids belong to the init process, the kernel's threads and what the
// system starts at boot: never a vendor's background service, and ending one of them could
// take the whole system down. The scans and the privileged helper both keep to it.
inline constexpr int32_t kFirstOfferablePid = 101;

// Signals processes by identity; abstract so tests can stage ended or reused pids.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // The process now running under `pid`; absent when there is none or it has exited.
    virtual std::optional<ProcessIdentity> identify(int32_t pid) const = 0;

    // Sends `signal` (0 only probes) if the same process still runs; false when it has ended,
    // was replaced by another process under the same pid, or refused the signal.
    virtual bool signal(const ProcessIdentity& process, int signal) const = 0;
};

}  // namespace brisolo
