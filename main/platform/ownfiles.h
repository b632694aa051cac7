#pragma once

#include <string>
#include <vector>

namespace brisolo {

// Brisolo's programs: the agent, the agent on the classic tray icon, and the window.
inline constexpr char kAgentProgram[] = "brisolo";
inline constexpr char kTrayProgram[] = "brisolo-tray";
inline constexpr char kWindowProgram[] = "brisolo-window";

// The real path of `program`, one of Brisolo's programs, where the running one's tree holds
// it: side by side in a build tree; installed, the agent in the program folder and the others
// in the library folder. It must be a file that only this user or root can change
// (distrustOfOpened), judged through one descriptor and named by where that one really lies,
// so that the file started is the file judged. Empty after a message on stderr that `what`
// cannot be started, with each place's reason.
std::string trustedOwnProgram(const char* program, const char* what);

// Replaces this process with `program` (trustedOwnProgram) and `argv`; returns 1 after a
// message when it cannot.
int becomeOwnProgram(const char* program, const char* what, char** argv);

// Where `program` lies, by its real path, for naming it (not for starting it); empty when
// the running one's tree holds none.
std::string ownProgramPath(const char* program);

// The programs of Brisolo's processes as the running one's tree holds them, by their real
// paths (as the kernel names executables); the running one's always first.
std::vector<std::string> ownPrograms();

}  // namespace brisolo
