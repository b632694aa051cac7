#pragma once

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
#include "platform/qt/steadyclock.h"

namespace brisolo {

// The real services of this machine, one of each, for the program's whole life.
class SystemPlatform {
public:
    SystemPlatform();

    // The same, with the tool calls of the process table and the service manager going
    // through `tools` (which must outlive this), e.g. to count them.
    explicit SystemPlatform(const ToolRunner& tools);

    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;

    const Platform& platform() const { return m_platform; }

private:
    linux_backend::LinuxKernelMemory m_kernel;
    linux_backend::PosixToolRunner m_ownTools;
    const ToolRunner& m_tools;
    linux_backend::LinuxProcessInfo m_processes;
    linux_backend::PackageOrigin m_origin;
    linux_backend::LinuxAppRegistry m_apps;
    linux_backend::SystemdServiceManager m_services;
    linux_backend::LinuxProcessControl m_control;
    linux_backend::X11AppControl m_appControl{m_control, {}};
    linux_backend::PkexecRunner m_privileged;
    SteadyClock m_clock;
    Platform m_platform;
};

}  // namespace brisolo
