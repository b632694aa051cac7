#pragma once

#include <QStringList>

namespace brisolo {

enum class ProcessMode { agent, window };

// "--ui" as a whole argument anywhere, the program path included, makes the window
// process; anything else is the agent.
ProcessMode processMode(const QStringList& arguments);
ProcessMode processMode(int argc, const char* const* argv);

}  // namespace brisolo
