#include "platform/systemplatform.h"

#include "platform/linux/linuxappregistry.h"
#include "platform/linux/linuxkernelmemory.h"
#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/packageorigin.h"
#include "platform/linux/pkexecrunner.h"
#include "platform/linux/posixtoolrunner.h"
#include "platform/linux/systemdservices.h"
#include "platform/linux/x11appcontrol.h"
#include "platform/qt/steadyclock.h"

namespace brisolo {

// Linux's services: /proc, systemd, dpkg, X11 and pkexec.
struct SystemPlatform::Parts {
    // `tools` is null for this machine's own runner.
    explicit Parts(const ToolRunner* tools)
        : tools(tools ? *tools : ownTools),
          apps([this](const QString& path) { return isSystemPath(origin, path); },
               linux_backend::XdgDirs::fromEnvironment(), &processes),
          services(this->tools, linux_backend::defaultSystemctl(),
                   linux_backend::systemdBootedMark()),
          platform{.kernel = kernel,
                   .tools = this->tools,
                   .processes = processes,
                   .apps = apps,
                   .services = services,
                   .origin = origin,
                   .control = control,
                   .appControl = appControl,
                   .privileged = privileged,
                   .clock = clock} {}

    linux_backend::LinuxKernelMemory kernel;
    linux_backend::PosixToolRunner ownTools;
    const ToolRunner& tools;
    linux_backend::LinuxProcessInfo processes;
    linux_backend::PackageOrigin origin;
    linux_backend::LinuxAppRegistry apps;
    linux_backend::SystemdServiceManager services;
    linux_backend::LinuxProcessControl control;
    linux_backend::X11AppControl appControl{control, {}};
    linux_backend::PkexecRunner privileged;
    SteadyClock clock;
    Platform platform;
};

SystemPlatform::SystemPlatform() : m_parts(std::make_unique<Parts>(nullptr)) {}

SystemPlatform::SystemPlatform(const ToolRunner& tools)
    : m_parts(std::make_unique<Parts>(&tools)) {}

SystemPlatform::~SystemPlatform() = default;

const Platform& SystemPlatform::platform() const {
    return m_parts->platform;
}

}  // namespace brisolo
