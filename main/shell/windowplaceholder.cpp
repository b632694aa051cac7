#include <QTextStream>

#include "shell/processes.h"

namespace brisolo {

// Until the window exists, the window process says so and ends.
int runWindowProcess(int, char**) {
    QTextStream(stdout) << "Das Fenster ist noch nicht gebaut.\n";
    return 0;
}

}  // namespace brisolo
