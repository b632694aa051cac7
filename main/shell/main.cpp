#include <QCoreApplication>
#include <QTextStream>

#include "memory/formatbytes.h"
#include "memory/memory.h"
#include "platform/linux/systemplatform.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const brisolo::SystemPlatform system;
    const brisolo::MemSnapshot now = brisolo::Memory::snapshot(system.platform().kernel);
    QTextStream out(stdout);
    // Until the status item and the window exist, show what the title would say.
    out << "Titel der Statusleiste: \"" << QLatin1Char(' ') << brisolo::formatBytes(now.free(), 1)
        << "\"\n"
        << "Statusleiste und Fenster sind noch nicht gebaut.\n";
    return 0;
}
