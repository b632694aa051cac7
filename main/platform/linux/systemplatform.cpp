#include "platform/linux/systemplatform.h"

namespace brisolo {

SystemPlatform::SystemPlatform() : SystemPlatform(m_ownTools) {}

SystemPlatform::SystemPlatform(const ToolRunner& tools)
    : m_tools(tools),
      m_apps([this](const QString& path) { return isSystemPath(m_origin, path); }),
      m_services(m_tools, linux_backend::defaultSystemctl(), linux_backend::systemdBootedMark()),
      m_platform{.kernel = m_kernel,
                 .tools = m_tools,
                 .processes = m_processes,
                 .apps = m_apps,
                 .services = m_services,
                 .origin = m_origin,
                 .control = m_control,
                 .appControl = m_appControl,
                 .privileged = m_privileged,
                 .clock = m_clock} {}

}  // namespace brisolo
