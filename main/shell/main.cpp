#include <QCoreApplication>
#include <QTextStream>

#include "memory/formatbytes.h"
#include "memory/memory.h"
#include "shell/systemplatform.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const brisolo::SystemPlatform system;
    const brisolo::MemSnapshot now = brisolo::Memory::snapshot(system.platform().kernel);
    QTextStream out(stdout);
    // The status item and the window are not built yet: print what the title would show.
    out << "Brisolo: frei" << QLatin1Char(' ') << brisolo::formatBytes(now.free(), 1) << '\n';
    return 0;
}
