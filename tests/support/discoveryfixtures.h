#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace brisolo::testing {

// A helper process of the test suite, killed and reaped on every path out of the test.
// It reports "ready PID" once per process it runs; `pids` holds what it reported.
class HelperProcess {
public:
    // Starts `argv` (absolute program first) and waits until `processes` processes have
    // reported; afterwards `ok()` tells whether they did.
    explicit HelperProcess(const QStringList& argv, int processes = 1) {
        std::vector<std::string> args;
        for (const QString& a : argv) args.push_back(a.toStdString());
        std::vector<char*> raw;
        for (std::string& a : args) raw.push_back(a.data());
        raw.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const int rc = ::posix_spawn(&m_pid, raw[0], &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            m_pid = -1;
            ::close(fds[0]);
            return;
        }
        std::string text;
        char buffer[256];
        while (countLines(text) < processes) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(fds[0]);
        for (const QString& line : QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("ready "))) pids << line.mid(6).toInt();
        }
    }

    ~HelperProcess() { stop(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool ok() const { return m_pid > 0 && !pids.isEmpty(); }
    pid_t pid() const { return m_pid; }

    // Kills what it started, by the pids it recorded, and reaps its own child.
    void stop() {
        if (m_pid <= 0) return;
        for (const int p : pids) {
            if (p != m_pid && p > 0) ::kill(p, SIGKILL);  // a grandchild dies with its parent too
        }
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

    QList<int> pids;

private:
    static int countLines(const std::string& s) {
        int n = 0;
        for (const char c : s) n += c == '\n';
        return n;
    }
    pid_t m_pid = -1;
};

}  // namespace brisolo::testing
