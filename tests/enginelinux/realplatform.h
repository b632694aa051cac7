#pragma once

#include <optional>

#include "engine/steadyclock.h"
#include "platform/linux/linuxadmincommands.h"
#include "platform/linux/linuxappregistry.h"
#include "platform/linux/linuxkernelmemory.h"
#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/packageorigin.h"
#include "platform/linux/pkexecrunner.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/linux/systemdservices.h"
#include "platform/linux/x11appcontrol.h"
#include "platform/platform.h"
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

private:
    linux_backend::LinuxProcessInfo m_real;
};

// Every Linux backend for real; the application list and the clock can be swapped for tests
// whose helper windows no desktop entry describes, or that run in virtual time.
struct RealPlatform {
    linux_backend::LinuxKernelMemory kernel;
    linux_backend::PosixToolRunner tools;
    ProcessInfoAs processes;
    linux_backend::PackageOrigin origin;
    linux_backend::LinuxAppRegistry realApps{origin};
    FakeAppRegistry stagedApps;
    bool useStagedApps = false;
    linux_backend::SystemdServiceManager services{tools};
    linux_backend::LinuxProcessControl control;
    linux_backend::X11AppControl appControl;
    linux_backend::PkexecRunner privileged;
    linux_backend::LinuxAdminCommands admin;
    SteadyClock steadyClock;
    FakeClock virtualClock;
    bool useVirtualClock = false;

    Platform platform() const {
        const AppRegistry& apps =
            useStagedApps ? static_cast<const AppRegistry&>(stagedApps) : realApps;
        const Clock& clock =
            useVirtualClock ? static_cast<const Clock&>(virtualClock) : steadyClock;
        return {kernel,  tools,      processes,  apps,  services, origin,
                control, appControl, privileged, admin, clock};
    }
};

}  // namespace brisolo::testing
