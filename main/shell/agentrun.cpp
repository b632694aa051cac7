#include "shell/agentrun.h"

#include <QCoreApplication>
#include <QSettings>

#include "shell/agentdelegate.h"

namespace brisolo {

void setAgentIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("brisolo"));
    QCoreApplication::setOrganizationName(QStringLiteral("brisolo"));
}

int runAgent(AgentSystem& system, StatusItem& item) {
    if (!system.becomeTheSessionsAgent()) return 0;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("brisolo"),
                       QStringLiteral("brisolo"));
    AgentDelegate agent({
        .statusItem = item,
        .kernel = system.kernel(),
        .launcher = system.launcher(),
        .loginItem = system.loginItem(),
        .settings = settings,
        .ticker = system.ticker(),
        .clock = system.clock(),
        .quit = [] { QCoreApplication::quit(); },
    });
    system.onOpenRequested([&agent] { agent.openUIAtItem(); });
    agent.applicationDidFinishLaunching();
    return QCoreApplication::exec();
}

}  // namespace brisolo
