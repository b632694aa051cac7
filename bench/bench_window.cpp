// The window process against a bare Qt Quick window of the same size: time from the
// process's start to its first frame and resident memory after it, each program started
// afresh per iteration; and the sheet with 1,000 services: opening it and flipping a row.
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/systemplatform.h"
#include "shell/uidelegate.h"
#include "support/fakes.h"
#include "ui/targetmodels.h"
#include "ui/views.h"

Q_IMPORT_QML_PLUGIN(BrisoloViewsPlugin)

extern char** environ;

namespace {

using namespace brisolo;

int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Waits for the next frame `window` puts on screen; false after `ms`.
bool nextFrame(QQuickWindow* window, int ms = 5000) {
    QEventLoop loop;
    bool shown = false;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        shown = true;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return shown;
}

// The child: "window" is the program's own window process, "bare" an empty QML window,
// "text" that window with one line of text.
// Prints nanoseconds from the parent's spawn to the first frame, and VmRSS in KiB.
int child(const std::string& what, int64_t spawnedAt, int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickWindow* window = nullptr;
    std::unique_ptr<SystemPlatform> system;
    std::unique_ptr<UIDelegate> delegate;
    // Only the bare windows get an engine of their own: the window process has just its
    // delegate's.
    std::unique_ptr<QQmlApplicationEngine> bare;
    if (what == "window") {
        system = std::make_unique<SystemPlatform>();
        delegate = std::make_unique<UIDelegate>(system->platform(), QStringList{"--ui"});
        delegate->applicationDidFinishLaunching();
        window = delegate->window();
    } else {
        // "text": the same bare window with one line of text, to show what fonts alone cost.
        bare = std::make_unique<QQmlApplicationEngine>();
        bare->loadData(what == "text" ? "import QtQuick\nWindow { width: 400; height: 520; "
                                        "visible: true; Text { text: \"Brisolo\" } }"
                                      : "import QtQuick\nWindow { width: 400; height: 520; "
                                        "visible: true }");
        window = qobject_cast<QQuickWindow*>(bare->rootObjects().value(0));
    }
    if (!window || !nextFrame(window)) return 1;
    const int64_t elapsed = monotonicNs() - spawnedAt;
    std::printf("%lld %lld\n", static_cast<long long>(elapsed),
                static_cast<long long>(residentKiB()));
    std::fflush(stdout);
    return 0;
}

struct Start {
    double seconds = 0;
    double rssMiB = 0;
};
std::map<std::string, std::vector<Start>> starts;

bool startOnce(const std::string& what, Start& result) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
    const int64_t at = monotonicNs();
    const std::string stamp = std::to_string(at);
    std::vector<char*> args = {self, const_cast<char*>("--child"), const_cast<char*>(what.c_str()),
                               const_cast<char*>(stamp.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, self, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long long ns = 0, kib = 0;
    if (std::sscanf(out.c_str(), "%lld %lld", &ns, &kib) != 2) return false;
    result = {.seconds = double(ns) / 1e9, .rssMiB = double(kib) / 1024.0};
    return true;
}

void BM_FirstFrame(benchmark::State& state, const std::string& what) {
    double rss = 0;
    for (auto _ : state) {
        Start s;
        if (!startOnce(what, s)) {
            state.SkipWithError("the child did not draw");
            return;
        }
        state.SetIterationTime(s.seconds);
        starts[what].push_back(s);
        rss += s.rssMiB;
    }
    state.counters["rss_MiB"] = rss / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_FirstFrame, window, std::string("window"))
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstFrame, bare, std::string("bare"))
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstFrame, bare_with_text, std::string("text"))
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

// A window over fakes whose sheet holds 1,000 services (and 20 applications).
struct SheetScene {
    testing::FakePlatform fake;
    Cleaner cleaner{fake.platform()};
    QQmlApplicationEngine engine;
    QQuickWindow* main = nullptr;
    QObject* sheetLoader = nullptr;
    SheetModel* model = nullptr;

    QQuickWindow* sheet() const {
        return qobject_cast<QQuickWindow*>(sheetLoader->property("item").value<QObject*>());
    }

    SheetScene() {
        QList<AppTarget> apps;
        for (int i = 0; i < 20; ++i)
            apps << AppTarget{.id = 10 + i,
                              .name = QStringLiteral("App %1").arg(i),
                              .bundleID = QStringLiteral("app%1.desktop").arg(i),
                              .icon = {},
                              .bytes = uint64_t(i) << 24,
                              .selected = true};
        QList<ServiceTarget> services;
        for (int i = 0; i < 1000; ++i)
            services << ServiceTarget{.id = 1000 + i,
                                      .name = QStringLiteral("dienst-%1").arg(i),
                                      .detail = QStringLiteral("/opt/vendor/bin/dienst-%1").arg(i),
                                      .kind = ServiceKind::loose(),
                                      .isRoot = i % 7 == 0,
                                      .bytes = uint64_t(i) << 20,
                                      .selected = true};
        cleaner.setTargets(apps);
        cleaner.setServices(services);
        model = installViews(engine, cleaner);
        engine.setInitialProperties({{"cleaner", QVariant::fromValue(&cleaner)},
                                     {"sheetModel", QVariant::fromValue(model)}});
        engine.load(mainViewUrl());
        main = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (!main) return;
        sheetLoader = main->findChild<QObject*>(QStringLiteral("sheetLoader"));
        main->show();
        nextFrame(main);
    }
};

// From the stage turning to confirming (the scans are done) to the sheet's first frame;
// a fresh window each time, so the sheet is built from nothing.
void BM_OpenSheet1000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<SheetScene>();
        if (!scene->sheetLoader) {
            state.SkipWithError("no window");
            return;
        }
        state.ResumeTiming();
        scene->cleaner.setStage(Cleaner::Stage::Confirming);
        QQuickWindow* sheet = scene->sheet();
        if (!sheet || !nextFrame(sheet)) state.SkipWithError("the sheet did not draw");
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSheet1000)->Iterations(10)->Unit(benchmark::kMillisecond);

// One checkbox among 1,000 services, from the write to the sheet's next frame.
void BM_FlipOneRow1000(benchmark::State& state) {
    SheetScene scene;
    scene.cleaner.setStage(Cleaner::Stage::Confirming);
    QQuickWindow* sheet = scene.sheetLoader ? scene.sheet() : nullptr;
    if (!sheet || !nextFrame(sheet)) {
        state.SkipWithError("no sheet");
        return;
    }
    TargetRows* services = scene.model->services();
    bool value = false;
    for (auto _ : state) {
        services->setData(services->index(2), value, TargetRows::SelectedRole);
        if (!nextFrame(sheet)) state.SkipWithError("no frame after the flip");
        value = !value;
    }
}
BENCHMARK(BM_FlipOneRow1000)->Iterations(50)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], std::atoll(argv[3]), argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto pick = [](const std::string& what, auto field) {
        std::vector<double> v;
        for (const Start& s : starts[what]) v.push_back(field(s));
        return median(v);
    };
    const double wt = pick("window", [](const Start& s) { return s.seconds; });
    const double bt = pick("bare", [](const Start& s) { return s.seconds; });
    const double wm = pick("window", [](const Start& s) { return s.rssMiB; });
    const double bm = pick("bare", [](const Start& s) { return s.rssMiB; });
    const double tt = pick("text", [](const Start& s) { return s.seconds; });
    const double tm = pick("text", [](const Start& s) { return s.rssMiB; });
    if (bt > 0 && bm > 0) {
        std::printf(
            "first frame, median: window %.1f ms, bare %.1f ms, ratio %.2f (target <= 1.2)\n",
            wt * 1e3, bt * 1e3, wt / bt);
        std::printf(
            "resident after it, median: window %.1f MiB, bare %.1f MiB, ratio %.2f "
            "(target <= 1.2)\n",
            wm, bm, wm / bm);
        if (tt > 0 && tm > 0)
            std::printf(
                "against the bare window with one line of text: %.2f in time, %.2f in "
                "memory\n",
                wt / tt, wm / tm);
    }
    return 0;
}
