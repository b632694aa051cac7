#include "shell/processes.h"
#include "shell/processmode.h"

int main(int argc, char** argv) {
    if (brisolo::processMode(argc, argv) == brisolo::ProcessMode::window)
        return brisolo::runWindowProcess(argc, argv);
    return brisolo::runAgentProcess(argc, argv);
}
