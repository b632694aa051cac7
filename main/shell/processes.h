#pragma once

namespace brisolo {

// The window process: one window with the cleaning interface.
int runWindowProcess(int argc, char** argv);

// The agent: the status item with the free memory, always running.
int runAgentProcess(int argc, char** argv);

}  // namespace brisolo
