#pragma once

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <functional>
#include <map>
#include <vector>

#include "platform/platform.h"

namespace brisolo::testing {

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

    std::optional<QByteArray> run(const QString& path, const QStringList& arguments) const override {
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
    int32_t pid = 4242;
    uint32_t uid = 501;

    std::optional<QByteArray> executablePath(int32_t p) const override {
        const auto it = executables.constFind(p);
        if (it == executables.cend()) return std::nullopt;
        return *it;
    }
    int32_t ownPid() const override { return pid; }
    uint32_t ownUid() const override { return uid; }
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

    mutable QStringList stopped;  // "uid/label" of every stop request

    QHash<int32_t, QString> jobs() const override { return jobMap; }
    QHash<QString, QString> programs() const override { return programMap; }
    void stopUserJob(uint32_t uid, const QString& label) const override {
        stopped << QString::number(uid) + QLatin1Char('/') + label;
    }
};

// Paths listed here get their verdict; every other path is someone else's code.
class FakeCodeOrigin : public CodeOrigin {
public:
    QHash<QString, OriginVerdict> verdicts;
    mutable QStringList asked;

    OriginVerdict verdict(const QString& path) const override {
        asked << path;
        return verdicts.value(path, OriginVerdict::other);
    }
};

// A process table of identities; records every signal it is asked to send.
class FakeProcessControl : public ProcessControl {
public:
    QHash<int32_t, ProcessIdentity> running;
    struct Sent {
        ProcessIdentity process;
        int signal;
    };
    mutable std::vector<Sent> sent;

    std::optional<ProcessIdentity> identify(int32_t pid) const override {
        const auto it = running.constFind(pid);
        if (it == running.cend()) return std::nullopt;
        return *it;
    }
    bool signal(const ProcessIdentity& process, int sig) const override {
        if (running.value(process.pid) != process || !running.contains(process.pid)) return false;
        if (sig != 0) sent.push_back({process, sig});
        return true;
    }
};

// Applications that quit when asked, unless listed as stubborn; records every request.
class FakeAppControl : public AppControl {
public:
    mutable QSet<int32_t> runningPids;
    QSet<int32_t> stubborn;
    QStringList shell;
    mutable QList<int32_t> terminated, forced;

    bool isRunning(const ProcessIdentity& app) const override { return runningPids.contains(app.pid); }
    void terminate(const ProcessIdentity& app) const override {
        terminated << app.pid;
        if (!stubborn.contains(app.pid)) runningPids.remove(app.pid);
    }
    void forceTerminate(const ProcessIdentity& app) const override {
        forced << app.pid;
        runningPids.remove(app.pid);
    }
    QStringList shellApps() const override { return shell; }
};

// Answers every script with `result`; records the lines it was given.
class FakePrivilegedRunner : public PrivilegedRunner {
public:
    bool result = true;
    mutable QStringList lines;

    bool run(const QString& scriptLine) const override {
        lines << scriptLine;
        return result;
    }
};

// Readable stand-ins for the platform's command texts.
class FakeAdminCommands : public AdminCommands {
public:
    QString stopSystemJob(const QString& label) const override { return "stop " + label; }
    QString terminateProcess(const ProcessIdentity& p) const override {
        return "term " + QString::number(p.pid);
    }
    QString flushCache() const override { return QStringLiteral("flush"); }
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
    FakeAppControl appControl;
    FakePrivilegedRunner privileged;
    FakeAdminCommands admin;
    FakeClock clock;

    Platform platform() const {
        return {kernel, tools,      processes,  apps,  services, origin,
                control, appControl, privileged, admin, clock};
    }
};

}  // namespace brisolo::testing
