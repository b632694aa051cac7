#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "engine/cleaner.h"
#include "qtprinters.h"
#include "support/fakes.h"

namespace brisolo::testing {

using namespace std::chrono_literals;

inline constexpr uint64_t kGiB = 1ull << 30;

// Lets the privileged step's pool thread finish and its result reach the main thread.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone(2000);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs virtual time from sleeper to sleeper until `done` holds; false when nothing is left
// to wake or `limit` of virtual time has passed.
inline bool drive(FakeClock& clock, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = 120s) {
    const Clock::TimePoint end = clock.now() + limit;
    for (;;) {
        settle();
        if (done()) return true;
        const auto next = clock.nextWake();
        if (!next || *next > end) return false;
        clock.advance(std::chrono::ceil<std::chrono::milliseconds>(*next - clock.now()));
    }
}

// A machine with a 16 GiB memory reading and a process table made of the staged processes,
// so that what the run ends disappears from `ps` and discovery sees it gone.
class Scene : public ::testing::Test {
protected:
    enum class Kind { loose, userAgent, systemDaemon };

    struct Proc {
        int32_t pid;
        uint64_t rssKiB;
        uint32_t uid;
        QByteArray exe;
        QString label;
        bool ghost = false;     // listed by ps, but gone before its identity is taken
        bool respawns = false;  // a supervisor starts it again under a new pid
    };

    Scene() {
        fake.kernel.physical = 16 * kGiB;
        fake.kernel.reading.pages = VmCounters{kGiB / 4096, 0, 0, kGiB / 4096, 4 * kGiB / 4096};
        fake.kernel.reading.pageSize = 4096;
        fake.kernel.reading.swapUsed = 0;
        fake.kernel.reading.pressure = 1;
        fake.processes.uid = kOwnUid;
        fake.tools.programs[QStringLiteral("/bin/ps")] = [this](const QStringList&) {
            return psOutput();
        };
        // The user's service manager ends a job it is asked to stop.
        fake.services.onStop = [this](const QString& label) {
            for (const Proc& p : procs)
                if (fake.services.jobMap.value(p.pid) == label) fake.control.running.remove(p.pid);
        };
    }

    // A flush still out on its pool thread uses the fakes: let it finish while they exist.
    // Ticker frames still asleep in the fake clock end once woken.
    ~Scene() override {
        cleaner.reset();
        settle();
        for (int i = 0; i < 1000; ++i) {
            const auto next = fake.clock.nextWake();
            if (!next) break;
            fake.clock.advance(
                std::chrono::ceil<std::chrono::milliseconds>(*next - fake.clock.now()));
            settle();
        }
    }

    void setCached(uint64_t bytes) { fake.kernel.reading.pages->external = bytes / 4096; }

    Cleaner& makeCleaner() {
        cleaner = std::make_unique<Cleaner>(fake.platform());
        return *cleaner;
    }

    // Larger rss first keeps the scans' order the staging order.
    void addApp(int32_t pid, const QString& name, uint64_t rssKiB = 100000) {
        RunningApp app;
        app.pid = pid;
        app.bundleID = QStringLiteral("org.example.") + name;
        app.localizedName = name;
        app.activationPolicy = ActivationPolicy::regular;
        fake.apps.apps << app;
        fake.appControl.runningPids << pid;
        fake.control.running[pid] =
            ProcessIdentity{pid, 1000u + static_cast<uint64_t>(pid), kOwnUid};
        procs.push_back({pid, rssKiB, kOwnUid, "/opt/" + name.toUtf8(), {}});
    }

    Proc& addService(int32_t pid, const QString& exe, Kind kind = Kind::loose,
                     const QString& label = {}, bool root = false, uint64_t rssKiB = 50000) {
        const uint32_t uid = root ? 0 : kOwnUid;
        fake.processes.executables[pid] = exe.toUtf8();
        if (kind == Kind::userAgent) fake.services.jobMap[pid] = label;
        if (kind == Kind::systemDaemon) fake.services.programMap[label] = exe;
        fake.control.running[pid] = ProcessIdentity{pid, 1000u + static_cast<uint64_t>(pid), uid};
        procs.push_back({pid, rssKiB, uid, exe.toUtf8(), label});
        return procs.back();
    }

    // Deselects everything of the scanned lists but the given positions.
    void keepOnly(std::initializer_list<int> apps, std::initializer_list<int> services) {
        for (int i = 0; i < cleaner->targets().size(); ++i)
            cleaner->setTargetSelected(i, std::find(apps.begin(), apps.end(), i) != apps.end());
        for (int i = 0; i < cleaner->services().size(); ++i)
            cleaner->setServiceSelected(
                i, std::find(services.begin(), services.end(), i) != services.end());
    }

    bool runToDone() {
        return drive(fake.clock, [this] { return cleaner->stage() == Cleaner::Stage::Done; });
    }

    int psRuns() const {
        return static_cast<int>(
            std::count_if(fake.tools.calls.begin(), fake.tools.calls.end(),
                          [](const FakeToolRunner::Call& c) { return c.path == "/bin/ps"; }));
    }

    FakePlatform fake;
    std::vector<Proc> procs;
    std::unique_ptr<Cleaner> cleaner;

private:
    // A root process the administrator batch stopped, read once the run has resumed.
    bool endedByScript(const Proc& p) const {
        if (!AdminResult{fake.privileged.outcome, false, 0, {}}.ran()) return false;
        for (const QList<AdminStop>& batch : fake.privileged.batches)
            for (const AdminStop& stop : batch)
                if ((stop.systemJob.isEmpty() && stop.process.pid == p.pid) ||
                    (!p.label.isEmpty() && stop.systemJob == p.label))
                    return true;
        return false;
    }

    QByteArray psOutput() {
        QByteArray out;
        const auto row = [&out](int32_t pid, const Proc& p) {
            out += QByteArray::number(pid) + " 1 " + QByteArray::number(p.rssKiB) + " " +
                   QByteArray::number(p.uid) + "\n";
        };
        for (const Proc& p : procs) {
            if (p.ghost || (fake.control.running.contains(p.pid) && !endedByScript(p))) {
                row(p.pid, p);
            } else if (p.respawns) {
                fake.processes.executables[p.pid + 1000] = p.exe;
                row(p.pid + 1000, p);
            }
        }
        return out;
    }
};

}  // namespace brisolo::testing
