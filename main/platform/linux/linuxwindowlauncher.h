#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QObject>

#include "platform/processcontrol.h"
#include "platform/processinfo.h"
#include "platform/windowlauncher.h"

class QSocketNotifier;

namespace brisolo::linux_backend {

class X11AppControl;

// The window process as a child of this executable: spawned with its output to the null
// device, reaped as soon as it exits (a pidfd tells), found again by its pid on the display.
class LinuxWindowLauncher final : public QObject, public WindowLauncher {
    Q_OBJECT
public:
    // `executable` is what is started and what marks the other copies; the services must
    // outlive this object.
    LinuxWindowLauncher(QByteArray executable, const ProcessInfo& processes,
                        const ProcessControl& control, const X11AppControl& apps,
                        QObject* parent = nullptr);
    ~LinuxWindowLauncher() override;

    bool running() override;
    void raise() override;
    void endOtherCopies() override;
    void launch(const QStringList& arguments) override;

    // The pid of the child while it runs, else 0.
    pid_t child() { return running() ? m_pid : 0; }

private:
    // Collects the child's exit status if it has exited; true when it has.
    bool reap();

    QByteArray m_executable;
    const ProcessInfo& m_processes;
    const ProcessControl& m_control;
    const X11AppControl& m_apps;
    pid_t m_pid = 0;
    int m_pidfd = -1;
    QSocketNotifier* m_exitNotifier = nullptr;
};

}  // namespace brisolo::linux_backend
