#pragma once

#include "platform/agentsystem.h"
#include "platform/statusitem.h"

namespace brisolo {

// The application's names as the desktop and the settings know them; call once the
// application object exists.
void setAgentIdentity();

// The agent on `item` and the machine's services until it quits; returns the exit status.
// Another agent of the session is asked to open its window instead, and 0 returned.
int runAgent(AgentSystem& system, StatusItem& item);

// The desktop-file id the agent is known by.
inline constexpr char kAgentAppId[] = "org.brisolo.Brisolo";

}  // namespace brisolo
