#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <functional>

#include "platform/linux/sessioncopies.h"
#include "platform/processcontrol.h"
#include "platform/processinfo.h"
#include "platform/windowlauncher.h"

class QSocketNotifier;

namespace brisolo::linux_backend {

// The window process as a child of this process: spawned with its output to the null
// device, reaped as soon as it exits (a pidfd tells). The session's window, ours or one
// left by an earlier agent, is found, raised and ended by its name on the session bus.
class LinuxWindowLauncher final : public QObject, public WindowLauncher {
    Q_OBJECT
public:
    // Asks one process to quit: a close request to its windows, or SIGTERM by identity.
    using AskToQuit = std::function<void(const ProcessIdentity&)>;
    // The window program's path, looked up at each start; empty when there is none to trust.
    using Program = std::function<QByteArray()>;

    // `program` is what is started; `executable` marks the windows that own no bus name,
    // which older agents started as copies of themselves, and `session` is the session
    // they must belong to. The services must outlive this object.
    LinuxWindowLauncher(Program program, QByteArray executable, QDBusConnection bus,
                        SessionMark session, const ProcessInfo& processes,
                        const ProcessControl& control, AskToQuit askToQuit,
                        QObject* parent = nullptr);
    ~LinuxWindowLauncher() override;

    // Our child runs, or the session's window name has an owner.
    bool running() override;
    // Asks the session's window to come to the front.
    void raise() override;
    // Asks the session's window to quit; the first time, also the windows of this session
    // that own no bus name (left by an older agent), found by process.
    void endOtherCopies() override;
    void launch(const QStringList& arguments) override;

    // The pid of the child while it runs, else 0.
    pid_t child() { return reap() ? 0 : m_pid; }
    // Takes on `pid` as the child, if it is a running child of this process: one that a
    // former image of this process started. Its exit is reaped then; any other pid is
    // ignored, and nothing is ever signalled.
    void adopt(pid_t pid);

private:
    // Collects the child's exit status if it has exited; true when it has.
    bool reap();
    bool windowOnBus() const;
    // Follows the child m_pid through a pidfd, so that its exit is reaped at once.
    void watchChild();
    void callWindow(const QString& method) const;

    Program m_program;
    QByteArray m_executable;
    QDBusConnection m_bus;
    SessionMark m_session;
    const ProcessInfo& m_processes;
    const ProcessControl& m_control;
    AskToQuit m_askToQuit;
    bool m_searchedProcesses = false;
    pid_t m_pid = 0;
    int m_pidfd = -1;
    QSocketNotifier* m_exitNotifier = nullptr;
};

}  // namespace brisolo::linux_backend
