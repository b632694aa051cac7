#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace brisolo::testing {

// A child process that is killed and reaped when the guard goes, on every path.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (::posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), environ) != 0) m_pid = -1;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }

    // Kills (if still running) and reaps the child; returns its wait status.
    int stop() {
        if (m_pid <= 0) return m_status;
        ::kill(m_pid, SIGKILL);
        return reap();
    }

    // Waits for the child to end by itself.
    int reap() {
        if (m_pid <= 0) return m_status;
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
};

}  // namespace brisolo::testing
