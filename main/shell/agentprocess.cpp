#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstring>
#include <vector>

#include "platform/agentsystem.h"
#include "platform/ownfiles.h"
#include "shell/agentrun.h"
#include "shell/processes.h"

namespace brisolo {

namespace {

constexpr char kTrayArgument[] = "--tray-icon";
constexpr char kTrayIcon[] = "das Symbol im Infobereich";

bool wantsTrayIcon(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], kTrayArgument) == 0) return true;
    return false;
}

// Replaces this process with the agent on the classic tray icon: the same pid, the same
// arguments and "--tray-icon".
int moveToTrayIcon(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(const_cast<char*>(kTrayArgument));
    args.push_back(nullptr);
    return becomeOwnProgram(kTrayProgram, kTrayIcon, args.data());
}

}  // namespace

int runAgentProcess(int argc, char** argv) {
    // Any process on the session bus may send the agent large messages. With a fixed
    // threshold every large block is mapped on its own and handed back when freed; glibc's
    // sliding one would keep the largest message's worth of heap for good.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The classic tray icon needs Qt Widgets, which only its program brings along.
    if (wantsTrayIcon(argc, argv)) return becomeOwnProgram(kTrayProgram, kTrayIcon, argv);

    // While a panel hosts the item, the agent runs on Qt Core and Qt D-Bus alone.
    bool unhosted = false;
    {
        // Neither of the agent's threads needs GLib's main loop, and Qt's own costs less at
        // each wake-up. Asked for here only: the window and the tray icon's image get the
        // usual one.
        const bool ownLoop = qEnvironmentVariableIsEmpty("QT_NO_GLIB");
        if (ownLoop) qputenv("QT_NO_GLIB", "1");
        QCoreApplication app(argc, argv);
        setAgentIdentity();
        // Connected to the session bus, whose thread has chosen its loop by then.
        AgentSystem system(QString::fromLatin1(kAgentAppId));
        if (ownLoop) qunsetenv("QT_NO_GLIB");
        std::unique_ptr<StatusItem> item = system.panelItem([&unhosted] {
            unhosted = true;
            QCoreApplication::exit(0);
        });
        if (!item) {
            unhosted = true;
        } else {
            const int status = runAgent(system, *item);
            if (!unhosted) return status;
        }
        system.handOver();
    }
    return moveToTrayIcon(argc, argv);
}

}  // namespace brisolo
