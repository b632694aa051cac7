#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace brisolo::testing {

// A child process the test started; killed by its recorded pid and reaped on every path.
class ChildProcess {
public:
    // Starts `argv` (argv[0] is the program path); with `captureOutput` its standard output
    // becomes readable through readLine. Check started() afterwards.
    explicit ChildProcess(const std::vector<std::string>& argv, bool captureOutput = false) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int fds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (captureOutput && ::pipe2(fds, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
            m_output = fds[0];
        }
        if (::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0) ::close(fds[1]);
    }
    ~ChildProcess() {
        stop();
        if (m_output >= 0) ::close(m_output);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }

    // Kills the child unless it has been reaped, and reaps it.
    void stop() {
        if (m_pid <= 0 || m_reaped) return;
        ::kill(m_pid, SIGKILL);  // our own unreaped child: the pid cannot have been reused
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }
    pid_t pid() const { return m_pid; }

    // Asks the child to end with SIGTERM and reaps it, for children that clean up after
    // themselves (an X server removes its socket); SIGKILL only after `grace`.
    void terminate(std::chrono::milliseconds grace = std::chrono::seconds(5)) {
        if (m_pid <= 0 || m_reaped) return;
        ::kill(m_pid, SIGTERM);  // our own unreaped child, as in stop()
        if (!waitExit(grace)) stop();
    }

    // True until the child has exited (a zombie counts as exited); never reaps.
    bool alive() const {
        if (m_reaped) return false;
        siginfo_t info{};
        if (::waitid(P_PID, m_pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
        return info.si_pid == 0;
    }

    // Waits until the child has exited but leaves it a zombie.
    bool waitUntilZombie(std::chrono::milliseconds timeout) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (alive()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Reaps the child once it has exited; its wait status, or absent after `timeout`.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        if (m_reaped) return m_status;
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const pid_t r = ::waitpid(m_pid, &m_status, WNOHANG);
            if (r == m_pid) {
                m_reaped = true;
                return m_status;
            }
            if (r < 0 && errno != EINTR) return std::nullopt;
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The next line the child wrote, without its newline; absent on EOF or timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const size_t newline = m_buffer.find('\n');
            if (newline != std::string::npos) {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (m_output < 0 || left.count() <= 0) return std::nullopt;
            pollfd p{m_output, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[512];
            const ssize_t n = ::read(m_output, chunk, sizeof chunk);
            if (n == 0) return std::nullopt;
            if (n > 0) m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffer;
    bool m_reaped = false;
    int m_status = 0;
};

// Ends normally with `code`.
inline bool exitedWith(std::optional<int> status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// Was ended by `signal`.
inline bool killedBy(std::optional<int> status, int signal) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}

}  // namespace brisolo::testing
