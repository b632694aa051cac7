#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

#include "platform/appcontrol.h"
#include "platform/linux/linuxprocesscontrol.h"

namespace brisolo::linux_backend {

// Applications on an X11 display: asked to close their windows the way the window
// manager's close button does, with signals where no window can be asked.
class X11AppControl final : public AppControl {
public:
    // The display named by $DISPLAY, processes as /proc shows them.
    X11AppControl();

    // `display` as xcb_connect takes it (empty: $DISPLAY); `control` must outlive this.
    X11AppControl(const ProcessControl& control, QByteArray display);

    // The same process still runs and is no zombie.
    bool isRunning(const ProcessIdentity& app) const override;

    // A close request to each top-level window of the app's pid (by _NET_WM_PID, or where
    // that is missing by the X server's record of the client that made it), through
    // the window manager when an EWMH one runs; SIGTERM when there is no display or no such
    // window. Nothing when the pid now belongs to another process.
    void terminate(const ProcessIdentity& app) const override;

    // SIGKILL, if it is still the same process.
    void forceTerminate(const ProcessIdentity& app) const override;

    // Brings the first top-level window of `pid` to the front and gives it the focus, through
    // the window manager when an EWMH one runs; false when the pid has no window.
    bool activate(int32_t pid) const;

    // Linux desktops do not restart their shell by themselves: none.
    QStringList shellApps() const override;

    // The top-level windows of `pid`: those that name it in _NET_WM_PID, and those without
    // one that the X-Resource extension gives to a local client of that pid; from the
    // window manager's client list when an EWMH manager runs, else the mapped children of
    // the root; empty without a display.
    QList<uint32_t> windowsOf(int32_t pid) const;

private:
    LinuxProcessControl m_ownControl;
    const ProcessControl& m_control;
    QByteArray m_display;
};

}  // namespace brisolo::linux_backend
