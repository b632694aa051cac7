#include "shell/processes.h"

int main(int argc, char** argv) {
    return brisolo::runWindowProcess(argc, argv);
}
