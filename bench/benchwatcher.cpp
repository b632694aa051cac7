// A StatusNotifierWatcher that takes every item, for the benchmarks that need the agent
// hosted without a panel's own drawing and CPU time in the figures.
#include <QCoreApplication>
#include <cstdio>

#include "shell/agent/testwatcher.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    brisolo::testing::TestWatcher watcher(qgetenv("DBUS_SESSION_BUS_ADDRESS"),
                                          QStringLiteral("benchwatcher"),
                                          brisolo::testing::TestWatcher::Answer::accept);
    if (!watcher.claim()) return 1;
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
