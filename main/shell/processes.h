#pragma once

namespace brisolo {

// The window process: one window with the cleaning model; returns the exit status.
int runWindowProcess(int argc, char** argv);

// The agent process in the status area; returns the exit status.
int runAgentProcess(int argc, char** argv);

}  // namespace brisolo
