#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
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

    QHash<int32_t, QString> jobs() const override { return jobMap; }
    QHash<QString, QString> programs() const override { return programMap; }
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

// Every service faked; `platform()` hands them to the code under test.
struct FakePlatform {
    FakeKernelMemory kernel;
    FakeToolRunner tools;
    FakeProcessInfo processes;
    FakeAppRegistry apps;
    FakeServiceManager services;
    FakeCodeOrigin origin;

    Platform platform() const { return {kernel, tools, processes, apps, services, origin}; }
};

}  // namespace brisolo::testing
