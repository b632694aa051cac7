#pragma once

#include <optional>

#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/x11appcontrol.h"
#include "platform/platform.h"
#include "platform/systemplatform.h"
#include "support/fakes.h"

namespace brisolo::testing {

// The real process facts, except that the uid we run as may be set: CI runs as root, and
// only a user's own services take the signal path.
class ProcessInfoAs : public ProcessInfo {
public:
    std::optional<uint32_t> uid;

    std::optional<QByteArray> executablePath(int32_t pid) const override {
        return m_real.executablePath(pid);
    }
    int32_t ownPid() const override { return m_real.ownPid(); }
    uint32_t ownUid() const override { return uid.value_or(m_real.ownUid()); }
    std::vector<QByteArray> ownExecutables() const override { return m_real.ownExecutables(); }

private:
    linux_backend::LinuxProcessInfo m_real;
};

// This machine's real services; the application list and the clock can be swapped for
// tests whose helper windows no desktop entry describes, or that run in virtual time.
struct RealPlatform {
    SystemPlatform system;
    ProcessInfoAs processes;
    FakeAppRegistry stagedApps;
    bool useStagedApps = false;
    FakeClock virtualClock;
    bool useVirtualClock = false;

    Platform platform() const {
        const Platform& real = system.platform();
        return {.kernel = real.kernel,
                .tools = real.tools,
                .processes = processes,
                .apps = useStagedApps ? stagedApps : real.apps,
                .services = real.services,
                .origin = real.origin,
                .control = real.control,
                .appControl = real.appControl,
                .privileged = real.privileged,
                .clock = useVirtualClock ? virtualClock : real.clock};
    }
};

}  // namespace brisolo::testing
