#pragma once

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

namespace brisolo {

// The real services of this machine, one of each, for the program's whole life.
class SystemPlatform {
public:
    SystemPlatform() = default;
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;

    const Platform& platform() const { return m_platform; }

private:
    linux_backend::LinuxKernelMemory m_kernel;
    linux_backend::PosixToolRunner m_tools;
    linux_backend::LinuxProcessInfo m_processes;
    linux_backend::PackageOrigin m_origin;
    linux_backend::LinuxAppRegistry m_apps{m_origin};
    linux_backend::SystemdServiceManager m_services;
    linux_backend::LinuxProcessControl m_control;
    linux_backend::X11AppControl m_appControl{m_control, {}};
    linux_backend::PkexecRunner m_privileged;
    linux_backend::LinuxAdminCommands m_admin;
    SteadyClock m_clock;
    Platform m_platform{m_kernel,  m_tools,      m_processes,  m_apps,  m_services, m_origin,
                        m_control, m_appControl, m_privileged, m_admin, m_clock};
};

}  // namespace brisolo
