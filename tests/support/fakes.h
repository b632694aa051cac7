#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace brisolo::testing {

// Who the fakes say this program is: its pid and the uid of its user.
inline constexpr int32_t kOwnPid = 4242;
inline constexpr uint32_t kOwnUid = 501;

// Hands out fixed figures and counts how often it was read.
class FakeKernelMemory : public KernelMemory {
public:
    uint64_t physical = 0;
    KernelReading reading;
    mutable int reads = 0;

    uint64_t physicalMemory() const override { return physical; }
    KernelReading read() const override {
        ++reads;
        return reading;
    }
};

// Records every tool run; answers from a script keyed by program path.
class FakeToolRunner : public ToolRunner {
public:
    struct Call {
        QString path;
        QStringList arguments;
    };
    // Program path -> answer; a path without an answer "cannot be started".
    std::map<QString, std::function<std::optional<QByteArray>(const QStringList&)>> programs;
    mutable std::vector<Call> calls;

    void answer(const QString& path, const QByteArray& output) {
        programs[path] = [output](const QStringList&) { return output; };
    }

    std::optional<QByteArray> run(const QString& path,
                                  const QStringList& arguments) const override {
        calls.push_back({path, arguments});
        const auto it = programs.find(path);
        if (it == programs.end()) return std::nullopt;
        return it->second(arguments);
    }
};

// Invented processes: executable paths by pid, and an identity of our own.
class FakeProcessInfo : public ProcessInfo {
public:
    QHash<int32_t, QByteArray> executables;
    int32_t pid = kOwnPid;
    uint32_t uid = kOwnUid;
    // The kernel's table, where a test gives one; else the process table comes from ps.
    std::optional<std::vector<ProcessSample>> table;

    std::optional<std::vector<ProcessSample>> processTable() const override { return table; }

    std::optional<QByteArray> executablePath(int32_t p) const override {
        const auto it = executables.constFind(p);
        if (it == executables.cend()) return std::nullopt;
        return *it;
    }
    int32_t ownPid() const override { return pid; }
    uint32_t ownUid() const override { return uid; }
    // Brisolo's programs where a test gives them; else our own executable alone.
    std::optional<std::vector<QByteArray>> own;
    std::vector<QByteArray> ownExecutables() const override {
        return own ? *own : ProcessInfo::ownExecutables();
    }
};

class FakeAppRegistry : public AppRegistry {
public:
    QList<RunningApp> apps;
    std::optional<QString> own = QStringLiteral("org.brisolo.Brisolo");

    QList<RunningApp> runningApps() const override { return apps; }
    std::optional<QString> ownBundleID() const override { return own; }
};

class FakeServiceManager : public ServiceManager {
public:
    QHash<int32_t, QString> jobMap;
    QHash<QString, QString> programMap;
    QList<UnitFacts> units;
    QHash<QString, UnitState> userStates, systemStates;  // what unitStates answers

    mutable QStringList stopped;                       // "uid/label" of every stop request
    std::function<void(const QString& label)> onStop;  // what stopping does to the job

    QHash<int32_t, QString> jobs() const override { return jobMap; }
    QHash<QString, QString> programs() const override { return programMap; }
    QList<UnitFacts> runningUnits() const override { return units; }
    QHash<QString, UnitState> unitStates(const QStringList& labels, bool user) const override {
        QHash<QString, UnitState> asked;
        for (const QString& label : labels)
            if (const auto it = (user ? userStates : systemStates).constFind(label);
                it != (user ? userStates : systemStates).cend())
                asked.insert(label, *it);
        return asked;
    }
    void stopUserJob(uint32_t uid, const QString& label) const override {
        stopped << QString::number(uid) + QLatin1Char('/') + label;
        if (onStop) onStop(label);
    }
};

// Paths listed here get their verdict; every other path is someone else's code.
class FakeCodeOrigin : public CodeOrigin {
public:
    // The system directories Linux and macOS share.
    QStringList prefixes{"/usr/libexec/", "/usr/sbin/", "/usr/bin/",
                         "/usr/lib/",     "/sbin/",     "/bin/"};
    QHash<QString, OriginVerdict> verdicts;
    mutable QStringList asked;

    const QStringList& systemPrefixes() const override { return prefixes; }

    OriginVerdict verdict(const QString& path) const override {
        asked << path;
        return verdicts.value(path, OriginVerdict::other);
    }
};

// A process table of identities; records every signal it is asked to send. SIGTERM ends a
// process unless it ignores it; SIGKILL always does.
class FakeProcessControl : public ProcessControl {
public:
    mutable QHash<int32_t, ProcessIdentity> running;
    QSet<int32_t> ignoresTerm;
    struct Sent {
        ProcessIdentity process;
        int signal;
    };
    mutable std::vector<Sent> sent;
    mutable int probes = 0;  // signal-0 calls, answered or not

    std::optional<ProcessIdentity> identify(int32_t pid) const override {
        const auto it = running.constFind(pid);
        if (it == running.cend()) return std::nullopt;
        return *it;
    }
    bool signal(const ProcessIdentity& process, int sig) const override {
        if (sig == 0) ++probes;
        if (!matches(process)) return false;
        if (sig == 0) return true;
        sent.push_back({process, sig});
        if (sig == 9 || (sig == 15 && !ignoresTerm.contains(process.pid)))
            running.remove(process.pid);
        return true;
    }
    bool matches(const ProcessIdentity& process) const {
        const auto it = running.constFind(process.pid);
        return it != running.cend() && *it == process;
    }
    // Puts another process under `pid`, as the kernel does once the old one has gone.
    void reuse(int32_t pid) { running[pid].startTime += 1000; }
};

// Applications that quit when asked, unless listed as stubborn; records every request that
// reached the right process. Wired to a FakeProcessControl, an identity must match it too.
class FakeAppControl : public AppControl {
public:
    explicit FakeAppControl(FakeProcessControl* processes = nullptr) : processes(processes) {}

    FakeProcessControl* processes;
    mutable QSet<int32_t> runningPids;
    QSet<int32_t> stubborn;
    mutable QHash<int32_t, int> quitsAfterChecks;  // pid -> isRunning answers left before it quits
    QStringList shell;
    mutable QList<int32_t> terminated, forced;
    mutable int checks = 0;

    bool isRunning(const ProcessIdentity& app) const override {
        ++checks;
        if (!same(app) || !runningPids.contains(app.pid)) return false;
        if (const auto it = quitsAfterChecks.find(app.pid);
            it != quitsAfterChecks.end() && --*it < 0) {
            end(app.pid);
            return false;
        }
        return true;
    }
    void terminate(const ProcessIdentity& app) const override {
        if (!same(app)) return;
        terminated << app.pid;
        if (!stubborn.contains(app.pid) && !quitsAfterChecks.contains(app.pid)) end(app.pid);
    }
    void forceTerminate(const ProcessIdentity& app) const override {
        if (!same(app)) return;
        forced << app.pid;
        end(app.pid);
    }
    QStringList shellApps() const override { return shell; }

private:
    bool same(const ProcessIdentity& app) const { return !processes || processes->matches(app); }
    void end(int32_t pid) const {
        runningPids.remove(pid);
        if (processes) processes->running.remove(pid);
    }
};

// Answers every batch with `outcome`; records the batches it was given.
// Runs on pool threads, two at once when a test drops a run and starts the next: read
// `batches` only after the run has resumed.
class FakePrivilegedRunner : public PrivilegedRunner {
public:
    AdminOutcome outcome = AdminOutcome::done;
    bool stepsRefused = false;
    mutable QList<QList<AdminStop>> batches;

    AdminResult run(const QList<AdminStop>& stops) const override {
        const std::lock_guard lock(m_mutex);
        batches << stops;
        AdminResult result;
        result.outcome = outcome;
        result.stepsRefused = stepsRefused;
        result.status = outcome == AdminOutcome::done ? 0 : 1;
        return result;
    }

private:
    // One for all runners: a FakePlatform stays movable.
    inline static std::mutex m_mutex;
};

// Virtual time: sleepers wake only when a test advances the clock past their wake time.
class FakeClock : public Clock {
public:
    TimePoint now() const override { return m_now; }

    QCoro::Task<> sleep(std::chrono::milliseconds duration) const override {
        co_await Sleeper{this, m_now + duration};
    }

    // Moves time forward by `step`, waking every sleeper due on the way in order of wake time.
    void advance(std::chrono::milliseconds step) {
        const TimePoint target = m_now + step;
        while (!m_sleepers.empty() && m_sleepers.begin()->first <= target) {
            const auto [when, handle] = *m_sleepers.begin();
            m_sleepers.erase(m_sleepers.begin());
            m_now = when;
            handle.resume();
        }
        m_now = target;
    }

    size_t sleepers() const { return m_sleepers.size(); }

    // When the earliest sleeper wakes, if any sleeps.
    std::optional<TimePoint> nextWake() const {
        if (m_sleepers.empty()) return std::nullopt;
        return m_sleepers.begin()->first;
    }

private:
    struct Sleeper {
        const FakeClock* clock;
        TimePoint when;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const {
            clock->m_sleepers.emplace(when, handle);
        }
        void await_resume() const noexcept {}
    };

    mutable TimePoint m_now{};
    mutable std::multimap<TimePoint, std::coroutine_handle<>> m_sleepers;
};

// Every service faked; `platform()` hands them to the code under test.
struct FakePlatform {
    FakeKernelMemory kernel;
    FakeToolRunner tools;
    FakeProcessInfo processes;
    FakeAppRegistry apps;
    FakeServiceManager services;
    FakeCodeOrigin origin;
    FakeProcessControl control;
    FakeAppControl appControl{&control};
    FakePrivilegedRunner privileged;
    FakeClock clock;

    Platform platform() const {
        return {kernel, tools,   processes,  apps,       services,
                origin, control, appControl, privileged, clock};
    }
};

}  // namespace brisolo::testing
