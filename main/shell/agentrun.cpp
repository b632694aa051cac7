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
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("brisolo"),
                       QStringLiteral("brisolo"));
    AgentDelegate agent({
        .statusItem = item,
        .kernel = system.kernel(),
        .launcher = system.launcher(),
        .loginItem = system.loginItem(),
        .settings = settings,
        .ticker = system.ticker(),
        .quit = [] { QCoreApplication::quit(); },
    });
    agent.applicationDidFinishLaunching();
    return QCoreApplication::exec();
}

}  // namespace brisolo
