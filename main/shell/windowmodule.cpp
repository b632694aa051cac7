#include "shell/processes.h"

// The window process's entry, looked up by name when the module is loaded.
extern "C" __attribute__((visibility("default"))) int brisolo_run_window_process(int argc,
                                                                                 char** argv) {
    return brisolo::runWindowProcess(argc, argv);
}
