#include <QApplication>

#include "platform/agentsystem.h"
#include "shell/agentrun.h"

// The agent on the classic tray icon (and on a panel's item, should a watcher appear),
// for desktops without a StatusNotifierWatcher; looked up by name when the module is loaded.
extern "C" __attribute__((visibility("default"))) int brisolo_run_tray_process(int argc,
                                                                               char** argv) {
    using namespace brisolo;
    // A status item needs only the session bus: without any display the agent still runs.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setAgentIdentity();
    QApplication::setDesktopFileName(QString::fromLatin1(kAgentAppId));
    // The menu closing is no reason to end.
    QApplication::setQuitOnLastWindowClosed(false);
    AgentSystem system(QString::fromLatin1(kAgentAppId));
    const std::unique_ptr<StatusItem> item = trayItem(QString::fromLatin1(kAgentAppId));
    return runAgent(system, *item);
}
