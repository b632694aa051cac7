#include <malloc.h>

#include <QApplication>
#include <QDBusConnection>
#include <QSettings>

#include "platform/linux/agentname.h"
#include "platform/linux/linuxkernelmemory.h"
#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/linuxwindowlauncher.h"
#include "platform/linux/tray/panelstatusitem.h"
#include "platform/linux/x11appcontrol.h"
#include "platform/linux/xdgautostart.h"
#include "platform/qt/qtticker.h"
#include "platform/qt/steadyclock.h"
#include "shell/agentdelegate.h"
#include "shell/processes.h"

namespace brisolo {

namespace {

const QString kAppId = QStringLiteral("org.brisolo.Brisolo");

}  // namespace

int runAgentProcess(int argc, char** argv) {
    // Any process on the session bus may send the agent large messages. With a fixed
    // threshold every large block is mapped on its own and handed back when freed; glibc's
    // sliding one would keep the largest message's worth of heap for good.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A status item needs only the session bus: without any display the agent still runs.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brisolo"));
    QApplication::setOrganizationName(QStringLiteral("brisolo"));
    QApplication::setDesktopFileName(kAppId);
    // The menu closing is no reason to end.
    QApplication::setQuitOnLastWindowClosed(false);

    // One agent per session: a second start leaves the first alone and asks it for its
    // window, as a click on its item would.
    linux_backend::AgentName name(QDBusConnection::sessionBus());
    if (!name.claim()) {
        name.askOwnerToOpen(std::chrono::seconds(2));
        return 0;
    }

    linux_backend::LinuxKernelMemory kernel;
    linux_backend::LinuxProcessInfo processes;
    linux_backend::LinuxProcessControl control;
    linux_backend::X11AppControl apps(control, {});
    const QByteArray executable =
        processes.executablePath(processes.ownPid()).value_or(QByteArray());
    linux_backend::LinuxWindowLauncher launcher(
        executable, QDBusConnection::sessionBus(), linux_backend::ownSessionMark(), processes,
        control, [&apps](const ProcessIdentity& copy) { apps.terminate(copy); });
    linux_backend::XdgAutostart login =
        linux_backend::XdgAutostart::forEnvironment(kAppId, executable);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("brisolo"),
                       QStringLiteral("brisolo"));
    linux_backend::PanelStatusItem item(QDBusConnection::sessionBus(), kAppId);
    QtTicker ticker;
    SteadyClock clock;

    AgentDelegate agent({
        .statusItem = item,
        .kernel = kernel,
        .launcher = launcher,
        .loginItem = login,
        .settings = settings,
        .ticker = ticker,
        .clock = clock,
        .quit = [] { QCoreApplication::quit(); },
    });
    name.onActivate([&agent] { agent.openUIAtItem(); });
    agent.applicationDidFinishLaunching();
    QApplication::exec();
    return 0;
}

}  // namespace brisolo
