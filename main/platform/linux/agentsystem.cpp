#include "platform/agentsystem.h"

#include <sys/prctl.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/linux/agentname.h"
#include "platform/linux/linuxkernelmemory.h"
#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/linuxwindowlauncher.h"
#include "platform/linux/readfile.h"
#include "platform/linux/sessioncopies.h"
#include "platform/linux/tray/notifierstatusitem.h"
#include "platform/linux/x11appcontrol.h"
#include "platform/linux/xdgautostart.h"
#include "platform/ownfiles.h"
#include "platform/qt/qtticker.h"
#include "platform/qt/steadyclock.h"

namespace brisolo {

namespace {

// Set by a process that replaces itself (onto the tray icon's module and back): the name
// it gives up is this process's own, soon free again.
constexpr char kHandover[] = "BRISOLO_AGENT_HANDOVER";
// The pid of the window process the former image started: still this process's child,
// which only this process can reap.
constexpr char kHandedWindow[] = "BRISOLO_AGENT_WINDOW";
// The former image's process name: an image started through /proc/self/exe is named "exe",
// which is not what ps, top or pkill should show of Brisolo.
constexpr char kHandedName[] = "BRISOLO_AGENT_NAME";

// What a former image of this process left in the environment, taken out of it so that no
// child inherits it; null when it left nothing.
QByteArray takeHanded(const char* name) {
    QByteArray value = qgetenv(name);
    ::unsetenv(name);
    return value;
}

void takeHandedName() {
    // The kernel keeps 15 bytes of it.
    if (const QByteArray name = takeHanded(kHandedName); !name.isEmpty())
        ::prctl(PR_SET_NAME, name.left(15).constData());
}

// The window child named by a former image of this process; 0 when there is none.
pid_t takeHandedWindow() {
    bool ok = false;
    const int pid = takeHanded(kHandedWindow).toInt(&ok);
    return ok && pid > 0 ? pid : 0;
}

}  // namespace

struct AgentSystem::Parts {
    explicit Parts(const QString& appId)
        // The agent's program, also from the tray icon's: it is what starts at login.
        : executable(QByteArray::fromStdString(ownProgramPath(kAgentProgram))),
          launcher(
              [] {
                  return QByteArray::fromStdString(
                      trustedOwnProgram(kWindowProgram, "das Fenster"));
              },
              executable, QDBusConnection::sessionBus(), linux_backend::ownSessionMark(), processes,
              control, [this](const ProcessIdentity& copy) { apps.terminate(copy); }),
          login(linux_backend::XdgAutostart::forEnvironment(appId, executable)) {
        launcher.adopt(takeHandedWindow());
    }

    linux_backend::AgentName name{QDBusConnection::sessionBus()};
    linux_backend::LinuxKernelMemory kernel;
    linux_backend::LinuxProcessInfo processes;
    linux_backend::LinuxProcessControl control;
    linux_backend::X11AppControl apps{control, {}};
    QByteArray executable;
    linux_backend::LinuxWindowLauncher launcher;
    linux_backend::XdgAutostart login;
    QtTicker ticker;
    SteadyClock clock;
};

AgentSystem::AgentSystem(const QString& appId)
    : m_appId(appId), m_parts(std::make_unique<Parts>(appId)) {
    takeHandedName();
}

AgentSystem::~AgentSystem() = default;

bool AgentSystem::becomeTheSessionsAgent() {
    const bool handover = std::getenv(kHandover) != nullptr;
    ::unsetenv(kHandover);
    if (m_parts->name.claim()) return true;
    if (handover) {
        // The bus may not yet have seen this process's former image go.
        for (int i = 0; i < 40; ++i) {
            QThread::msleep(50);
            if (m_parts->name.claim()) return true;
        }
    }
    // One agent per session: a second start leaves the first alone and asks it for its
    // window, as a click on its item would.
    m_parts->name.askOwnerToOpen(std::chrono::seconds(2));
    return false;
}

void AgentSystem::onOpenRequested(std::function<void()> open) {
    m_parts->name.onActivate(std::move(open));
}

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

const Clock& AgentSystem::clock() const {
    return m_parts->clock;
}

std::unique_ptr<StatusItem> AgentSystem::panelItem(std::function<void()> unhosted) {
    return std::make_unique<linux_backend::NotifierStatusItem>(QDBusConnection::sessionBus(),
                                                               m_appId, std::move(unhosted));
}

void AgentSystem::handOver() {
    ::setenv(kHandover, "1", 1);
    if (const auto name = linux_backend::readWholeFile("/proc/self/comm", 64))
        ::setenv(kHandedName, name->trimmed().constData(), 1);
    if (const pid_t window = m_parts->launcher.child())
        ::setenv(kHandedWindow, std::to_string(window).c_str(), 1);
    // A round trip on the bus: what this process sent before (a notification taken back)
    // has left before the image goes.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus.Peer"),
                                                QStringLiteral("Ping")),
                 QDBus::Block, 1000);
}

}  // namespace brisolo
