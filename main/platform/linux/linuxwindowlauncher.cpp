#include "platform/linux/linuxwindowlauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/sessionnames.h"

extern char** environ;

namespace brisolo::linux_backend {

LinuxWindowLauncher::LinuxWindowLauncher(Program program, QByteArray executable,
                                         QDBusConnection bus, SessionMark session,
                                         const ProcessInfo& processes,
                                         const ProcessControl& control, AskToQuit askToQuit,
                                         QObject* parent)
    : QObject(parent),
      m_program(std::move(program)),
      m_executable(std::move(executable)),
      m_bus(std::move(bus)),
      m_session(std::move(session)),
      m_processes(processes),
      m_control(control),
      m_askToQuit(std::move(askToQuit)) {}

LinuxWindowLauncher::~LinuxWindowLauncher() {
    // The window process outlives the agent: it is left running, never signalled.
    delete m_exitNotifier;
    if (m_pidfd >= 0) ::close(m_pidfd);
}

bool LinuxWindowLauncher::reap() {
    if (m_pid <= 0) return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // Exited and reaped, or (ECHILD) no longer ours to wait for.
    m_pid = 0;
    if (m_exitNotifier) {
        // This may run inside the notifier's own signal.
        m_exitNotifier->setEnabled(false);
        m_exitNotifier->deleteLater();
        m_exitNotifier = nullptr;
    }
    if (m_pidfd >= 0) ::close(m_pidfd);
    m_pidfd = -1;
    return true;
}

bool LinuxWindowLauncher::windowOnBus() const {
    if (!m_bus.isConnected() || !m_bus.interface()) return false;
    return m_bus.interface()->isServiceRegistered(SessionNames::kWindowService).value();
}

void LinuxWindowLauncher::callWindow(const QString& method) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(SessionNames::kWindowService, SessionNames::kWindowPath,
                                       SessionNames::kWindowInterface, method);
    // Nothing waits for the answer: a busy window must not hold up the agent.
    call.setAutoStartService(false);
    m_bus.asyncCall(call);
}

bool LinuxWindowLauncher::running() {
    return !reap() || windowOnBus();
}

void LinuxWindowLauncher::raise() {
    // A child that owns no name yet is still building its window, which comes up in front.
    if (windowOnBus()) callWindow(QStringLiteral("Raise"));
}

void LinuxWindowLauncher::endOtherCopies() {
    if (windowOnBus()) callWindow(QStringLiteral("Quit"));
    // Windows that own no name come only from an agent older than this one, which ran
    // before it started: one look through the processes is enough.
    if (m_searchedProcesses || !m_askToQuit) return;
    m_searchedProcesses = true;
    const CopyProbes probes{m_processes, m_control};
    for (const ProcessIdentity& copy :
         sessionCopies(runningPids(m_processes.ownUid()), m_executable, m_session, probes))
        m_askToQuit(copy);
}

void LinuxWindowLauncher::launch(const QStringList& arguments) {
    if (running()) return;
    const QByteArray program = m_program();
    if (program.isEmpty()) return;
    std::vector<std::string> words{program.toStdString()};
    for (const QString& a : arguments) words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A session of its own, so no controlling terminal: a Ctrl-C meant for the agent leaves
    // the window alone, and nothing it starts (pkexec) can prompt on a terminal and have the
    // window stopped by SIGTTOU.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return;

    m_pid = pid;
    watchChild();
}

void LinuxWindowLauncher::adopt(pid_t pid) {
    if (pid <= 0 || m_pid > 0) return;
    m_pid = pid;
    // Exited already (now reaped), or not a child of this process at all: nothing to follow.
    if (!reap()) watchChild();
}

void LinuxWindowLauncher::watchChild() {
    // Our own unreaped child: its pid cannot be reused, so the pidfd is of this process.
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0u));
    if (m_pidfd < 0) return;  // reaped on the next look instead
    ::fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
    m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read);
    connect(m_exitNotifier, &QSocketNotifier::activated, this, [this] { reap(); });
}

}  // namespace brisolo::linux_backend
