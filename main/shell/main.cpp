#include "platform/ownfiles.h"
#include "shell/processes.h"
#include "shell/processmode.h"

int main(int argc, char** argv) {
    // "--ui" typed by hand: the window program, which the agent starts directly.
    if (brisolo::processMode(argc, argv) == brisolo::ProcessMode::window)
        return brisolo::becomeOwnProgram(brisolo::kWindowProgram, "das Fenster", argv);
    return brisolo::runAgentProcess(argc, argv);
}
