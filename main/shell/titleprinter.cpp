#include <QCoreApplication>
#include <QTextStream>

#include "memory/formatbytes.h"
#include "memory/memory.h"
#include "platform/linux/systemplatform.h"
#include "shell/processes.h"

namespace brisolo {

// Until the status item exists, the agent shows what its title would say.
int runAgentProcess(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const SystemPlatform system;
    const MemSnapshot now = Memory::snapshot(system.platform().kernel);
    QTextStream out(stdout);
    out << "Titel der Statusleiste: \"" << QLatin1Char(' ') << formatBytes(now.free(), 1) << "\"\n"
        << "Die Statusleiste ist noch nicht gebaut; das Fenster öffnet \"brisolo --ui\".\n";
    return 0;
}

}  // namespace brisolo
