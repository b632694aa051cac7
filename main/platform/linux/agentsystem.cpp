#include "platform/agentsystem.h"

#include <QDBusConnection>

#include "platform/linux/linuxkernelmemory.h"
#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/linuxwindowlauncher.h"
#include "platform/linux/tray/notifierstatusitem.h"
#include "platform/linux/x11appcontrol.h"
#include "platform/linux/xdgautostart.h"
#include "platform/qt/qtticker.h"

namespace brisolo {

namespace {

// The symbol's colour where no palette is at hand: the text colour of Qt's own palette
// without a desktop theme.
constexpr uint32_t kChipArgb = 0xff000000;

QByteArray ownExecutable(const linux_backend::LinuxProcessInfo& processes) {
    return processes.executablePath(processes.ownPid()).value_or(QByteArray());
}

}  // namespace

struct AgentSystem::Parts {
    explicit Parts(const QString& appId)
        : executable(ownExecutable(processes)),
          launcher(executable, processes, control, apps),
          login(linux_backend::XdgAutostart::forEnvironment(appId,
                                                            QString::fromLocal8Bit(executable))) {}

    linux_backend::LinuxKernelMemory kernel;
    linux_backend::LinuxProcessInfo processes;
    linux_backend::LinuxProcessControl control;
    linux_backend::X11AppControl apps{control, {}};
    QByteArray executable;
    linux_backend::LinuxWindowLauncher launcher;
    linux_backend::XdgAutostart login;
    QtTicker ticker;
};

AgentSystem::AgentSystem(const QString& appId)
    : m_appId(appId), m_parts(std::make_unique<Parts>(appId)) {}

AgentSystem::~AgentSystem() = default;

const KernelMemory& AgentSystem::kernel() const {
    return m_parts->kernel;
}

WindowLauncher& AgentSystem::launcher() {
    return m_parts->launcher;
}

LoginItem& AgentSystem::loginItem() {
    return m_parts->login;
}

Ticker& AgentSystem::ticker() {
    return m_parts->ticker;
}

std::unique_ptr<StatusItem> AgentSystem::panelItem(std::function<void()> unhosted) {
    return std::make_unique<linux_backend::NotifierStatusItem>(
        QDBusConnection::sessionBus(), m_appId, kChipArgb, std::move(unhosted));
}

}  // namespace brisolo
