// The agent's refresh in process: read memory, format the title, hand it to the real
// status item exported on a private session bus with a watcher of our own. Reports the
// time per refresh and the resident memory gained over 30,000 refreshes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/linux/linuxkernelmemory.h"
#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/linuxwindowlauncher.h"
#include "platform/linux/sessioncopies.h"
#include "platform/linux/tray/panelstatusitem.h"
#include "platform/linux/x11appcontrol.h"
#include "platform/linux/xdgautostart.h"
#include "platform/qt/steadyclock.h"
#include "shell/agent/testwatcher.h"
#include "shell/agentdelegate.h"
#include "support/fakes.h"
#include "support/privatebus.h"

namespace {

using namespace brisolo;

// Resident set size of this process in KiB, from /proc/self/status.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class NoTicks : public Ticker {
public:
    void start(std::chrono::milliseconds, std::function<void()>) override {}
};

// One agent on a private bus, as the program builds it but with the test's figures
// where asked for.
struct Agent {
    testing::PrivateBus bus;
    QTemporaryDir home;
    std::optional<QDBusConnection> connection;
    std::unique_ptr<testing::TestWatcher> watcher;
    linux_backend::LinuxKernelMemory realKernel;
    testing::FakeKernelMemory fakeKernel;
    linux_backend::LinuxProcessInfo processes;
    linux_backend::LinuxProcessControl control;
    linux_backend::X11AppControl apps{control, QByteArray(":65000")};
    std::unique_ptr<linux_backend::XdgAutostart> login;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<linux_backend::LinuxWindowLauncher> launcher;
    std::unique_ptr<linux_backend::PanelStatusItem> item;
    NoTicks ticker;
    SteadyClock clock;
    std::unique_ptr<AgentDelegate> delegate;

    bool start(bool realMemory) {
        if (!bus.start()) return false;
        const QString address = QString::fromLatin1(bus.address());
        connection = QDBusConnection::connectToBus(address, QStringLiteral("agent"));
        watcher = std::make_unique<testing::TestWatcher>(bus.address(), QStringLiteral("watcher"),
                                                         testing::TestWatcher::Answer::accept);
        if (!watcher->claim()) return false;
        login = std::make_unique<linux_backend::XdgAutostart>(
            QStringLiteral("org.brisolo.Brisolo"), QByteArray("/bin/true"),
            home.filePath(QStringLiteral("config")), QStringList{});
        settings = std::make_unique<QSettings>(home.filePath(QStringLiteral("s.ini")),
                                               QSettings::IniFormat);
        launcher = std::make_unique<linux_backend::LinuxWindowLauncher>(
            [] { return QByteArray("/bin/true"); }, QByteArray("/bin/true"), *connection,
            linux_backend::SessionMark{}, processes, control, nullptr);
        item = std::make_unique<linux_backend::PanelStatusItem>(
            *connection, QStringLiteral("org.brisolo.Brisolo"));
        fakeKernel.physical = uint64_t{16} << 30;
        fakeKernel.reading.memory = MemoryCategories{};
        delegate = std::make_unique<AgentDelegate>(AgentDelegate::Services{
            *item, realMemory ? static_cast<const KernelMemory&>(realKernel) : fakeKernel,
            *launcher, *login, *settings, ticker, clock, [] {}});
        delegate->applicationDidFinishLaunching();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!item->usesStatusNotifier() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return item->usesStatusNotifier();
    }
    ~Agent() {
        delegate.reset();
        item.reset();
        watcher.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("agent"));
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    }
};

// Every refresh changes the figure, so each one sends the label and tooltip signals.
void refreshes(benchmark::State& state, bool realMemory) {
    Agent agent;
    if (!agent.start(realMemory)) {
        state.SkipWithError("no private session bus");
        return;
    }
    uint64_t step = 0;
    const auto refresh = [&](benchmark::State* timed) {
        ++step;
        agent.fakeKernel.reading.memory =
            MemoryCategories{.wired = ((step % 2 ? 1'000'000 : 2'000'000) + step % 7) * 4096};
        agent.delegate->refreshTitle();
        // The agent refreshes every 3 seconds, so its signals have long left before the next
        // refresh: a round trip to the bus does the same here, outside the timing.
        if (timed) timed->PauseTiming();
        agent.connection->interface()->isServiceRegistered(
            QStringLiteral("org.kde.StatusNotifierWatcher"));
        QCoreApplication::processEvents();
        if (timed) timed->ResumeTiming();
    };
    // Warm up: the first few hundred fill caches and the bus's buffers.
    for (int i = 0; i < 500; ++i) refresh(nullptr);
    const long before = residentKiB();
    for (auto _ : state) refresh(&state);
    state.counters["rss_growth_KiB"] = static_cast<double>(residentKiB() - before);
}

void BM_AgentRefreshChangingFigure(benchmark::State& state) {
    refreshes(state, false);
}
BENCHMARK(BM_AgentRefreshChangingFigure)->Iterations(30000)->Unit(benchmark::kMicrosecond);

void BM_AgentRefreshRealMemory(benchmark::State& state) {
    refreshes(state, true);
}
BENCHMARK(BM_AgentRefreshRealMemory)->Iterations(30000)->Unit(benchmark::kMicrosecond);

// What a host does after each changed figure (xfce4-panel's plugin, for one): it reads all
// the item's properties again, the icon images among them.
void BM_HostReadsAllProperties(benchmark::State& state) {
    Agent agent;
    if (!agent.start(true)) {
        state.SkipWithError("no private session bus");
        return;
    }
    QDBusConnection host = QDBusConnection::connectToBus(QString::fromLatin1(agent.bus.address()),
                                                         QStringLiteral("host"));
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(::getpid()),
        QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    getAll << QStringLiteral("org.kde.StatusNotifierItem");
    for (auto _ : state) {
        const QDBusMessage reply = host.call(getAll, QDBus::BlockWithGui);
        if (reply.type() != QDBusMessage::ReplyMessage) state.SkipWithError("no reply");
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("host"));
}
BENCHMARK(BM_HostReadsAllProperties)->Unit(benchmark::kMicrosecond);

// A click while no window runs: the look for the session's window on the bus, which the
// agent makes on every click instead of reading every process's executable.
void BM_ClickLooksForTheSessionWindow(benchmark::State& state) {
    Agent agent;
    if (!agent.start(true)) {
        state.SkipWithError("no private session bus");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(agent.launcher->running());
}
BENCHMARK(BM_ClickLooksForTheSessionWindow)->Unit(benchmark::kMicrosecond);

// The one look through this machine's processes, at the first launch, for windows of an
// older agent in this session: the user's processes, checked in full only where the
// executable is ours.
void BM_FirstLaunchLooksForLeftWindows(benchmark::State& state) {
    const linux_backend::LinuxProcessInfo processes;
    const linux_backend::LinuxProcessControl control;
    const QByteArray own = processes.executablePath(processes.ownPid()).value_or(QByteArray());
    const linux_backend::SessionMark session = linux_backend::ownSessionMark();
    const linux_backend::CopyProbes probes{processes, control};
    size_t pids = 0;
    for (auto _ : state) {
        const std::vector<int32_t> all = linux_backend::runningPids(processes.ownUid());
        pids = all.size();
        benchmark::DoNotOptimize(linux_backend::sessionCopies(all, own, session, probes));
    }
    state.counters["processes"] = static_cast<double>(pids);
}
BENCHMARK(BM_FirstLaunchLooksForLeftWindows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
