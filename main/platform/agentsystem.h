#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/kernelmemory.h"
#include "platform/loginitem.h"
#include "platform/statusitem.h"
#include "platform/ticker.h"
#include "platform/windowlauncher.h"

namespace brisolo {

// The agent's real services on this machine, one of each, chosen and assembled by the
// operating system's backend; the agent sees only the interfaces. Every one lives as long
// as this object.
class AgentSystem {
public:
    // `appId` names the program to the desktop (login item, panel item).
    explicit AgentSystem(const QString& appId);
    ~AgentSystem();
    AgentSystem(const AgentSystem&) = delete;
    AgentSystem& operator=(const AgentSystem&) = delete;

    // Makes this process the session's one agent. False when another agent has that part:
    // it has then been asked to open its window, and this process should end.
    bool becomeTheSessionsAgent();
    // What a second start asks of the session's agent: `open` opens the window.
    void onOpenRequested(std::function<void()> open);

    const KernelMemory& kernel() const;
    WindowLauncher& launcher();
    LoginItem& loginItem();
    Ticker& ticker();
    const Clock& clock() const;

    // The panel item that needs no GUI toolkit, or null where the platform has none. When
    // no panel hosts it, `unhosted` runs once, from the event loop: the process then moves
    // to trayItem() in a GUI application of its own.
    std::unique_ptr<StatusItem> panelItem(std::function<void()> unhosted);

    // Call before this process replaces itself with another agent process (onto the tray
    // icon's module or back): the new image takes over the session's agent name and the
    // window process this one started, and what this one sent on the bus has left.
    void handOver();

private:
    struct Parts;
    QString m_appId;
    std::unique_ptr<Parts> m_parts;
};

// The panel item with the platform's classic tray icon as well, for a process that runs a
// QApplication; it comes with the tray icon's program, which links it alone. `hosted`
// runs whenever a panel takes the item: the process may then move back to panelItem().
std::unique_ptr<StatusItem> trayItem(const QString& appId, std::function<void()> hosted);

}  // namespace brisolo
