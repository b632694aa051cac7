#pragma once

#include <string>
#include <vector>

namespace brisolo {

// Opens `file`, one of Brisolo's own files: beside the running executable in the build tree,
// in the program's library folder when installed. It must be a file that only this user or
// root can change (distrustOfOpened), judged through the descriptor returned (closed on
// exec), so that it cannot be swapped in between; `opened` is set to the place it was found.
// -1 when no place holds one to trust, with each place's reason appended to `errors`.
int openOwnFile(const char* file, std::string& errors, std::string* opened = nullptr);

// The programs of Brisolo's processes, the agent's and the window's, as this process's
// install or build tree holds them, by their real paths (as the kernel names executables);
// this process's own always among them.
std::vector<std::string> ownPrograms();

// The real path of the window process's program, as openOwnFile trusts it; empty after a
// message on stderr why it cannot be started.
std::string windowProgram();

}  // namespace brisolo
