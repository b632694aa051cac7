#include <unistd.h>

#include <QApplication>
#include <cstring>
#include <vector>

#include "platform/agentsystem.h"
#include "platform/ownfiles.h"
#include "shell/agentrun.h"

namespace {

// Replaces this process with the agent on its panel item alone: the same arguments without
// "--tray-icon".
int leaveTrayIcon(brisolo::AgentSystem& system, int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        if (i == 0 || std::strcmp(argv[i], "--tray-icon") != 0) args.push_back(argv[i]);
    args.push_back(nullptr);
    system.handOver();
    return brisolo::becomeOwnProgram(brisolo::kAgentProgram, "der Agent", args.data());
}

}  // namespace

// The agent on the classic tray icon (and on a panel's item, should a watcher appear),
// for desktops without a StatusNotifierWatcher.
int main(int argc, char** argv) {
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
    bool hosted = false;
    {
        AgentSystem system(QString::fromLatin1(kAgentAppId));
        // A panel that appears later (the agent started before it at login) takes the item:
        // the lean agent serves it then, without Qt Widgets.
        {
            const std::unique_ptr<StatusItem> item =
                trayItem(QString::fromLatin1(kAgentAppId), [&hosted] {
                    hosted = true;
                    QCoreApplication::exit(0);
                });
            const int status = runAgent(system, *item);
            if (!hosted) return status;
        }
        return leaveTrayIcon(system, argc, argv);
    }
}
