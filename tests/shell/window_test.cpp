// The window process for real: the program itself under a private X server with openbox.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <functional>

#include "support/childprocess.h"
#include "support/privatebus.h"
#include "support/privatexserver.h"
#include "support/tempdir.h"

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

QString xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/xdotool"), arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class WindowProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new PrivateXServer;
        if (!server->start("1440x900x24") || !server->startOpenbox()) {
            delete server;
            server = nullptr;
            return;
        }
        panel = new ChildProcess({PANEL_HELPER, "30"}, true);
        if (!panel->readLine(10s)) {
            delete panel;
            panel = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete panel;
        panel = nullptr;
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server || !panel) GTEST_SKIP() << "no Xvfb, openbox or panel";
        // A session of its own: there is one window per session bus.
        ASSERT_TRUE(bus.start());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().constData(), 1);
    }

    // Starts the window process; returns its window once it is mapped and placed.
    std::optional<QString> launch(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), BRISOLO);
        app = std::make_unique<ChildProcess>(arguments);
        QString window;
        const bool shown = waitFor(
            [&] {
                window = xdotool({"search", "--onlyvisible", "--pid", QString::number(app->pid())})
                             .section('\n', 0, 0);
                return !window.isEmpty();
            },
            10s);
        if (!shown) return std::nullopt;
        return window;
    }
    QRect geometry(const QString& window) {
        const QString shell = xdotool({"getwindowgeometry", "--shell", window});
        QRect r;
        for (const QString& line : shell.split('\n')) {
            const QString value = line.section('=', 1);
            if (line.startsWith("X=")) r.moveLeft(value.toInt());
            if (line.startsWith("Y=")) r.moveTop(value.toInt());
            if (line.startsWith("WIDTH=")) r.setWidth(value.toInt());
            if (line.startsWith("HEIGHT=")) r.setHeight(value.toInt());
        }
        return r;
    }
    bool isActive(const QString& window) { return xdotool({"getactivewindow"}) == window; }
    // Another application's window, open before the window process starts.
    bool startAnother() {
        other = std::make_unique<ChildProcess>(std::vector<std::string>{WINDOW_HELPER, "stubborn"},
                                               true);
        return waitFor(
            [&] {
                otherWindow =
                    xdotool({"search", "--onlyvisible", "--pid", QString::number(other->pid())})
                        .section('\n', 0, 0);
                return !otherWindow.isEmpty();
            },
            10s);
    }
    void activateAnother() { xdotool({"windowactivate", otherWindow}); }
    // Calls a method of the window's object on the session bus; gdbus's exit status.
    int callWindow(const QString& method) {
        QProcess gdbus;
        gdbus.start(
            QStringLiteral("/usr/bin/gdbus"),
            {"call", "--session", "--dest", "org.brisolo.Brisolo.Window", "--object-path",
             "/org/brisolo/Brisolo/Window", "--method", "org.brisolo.Brisolo.Window." + method});
        gdbus.waitForFinished(10000);
        return gdbus.exitStatus() == QProcess::NormalExit ? gdbus.exitCode() : -1;
    }
    void clickAt(const QRect& window, int x, int y) {
        xdotool({"mousemove", QString::number(window.x() + x), QString::number(window.y() + y),
                 "click", "1"});
    }

    static PrivateXServer* server;
    static ChildProcess* panel;
    PrivateBus bus;
    std::unique_ptr<ChildProcess> app, other;
    QString otherWindow;
};

PrivateXServer* WindowProcess::server = nullptr;
ChildProcess* WindowProcess::panel = nullptr;

TEST_F(WindowProcess, PlacedUnderTheAnchor) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        QPoint topLeft;
    } rows[] = {
        {.name = "under 1200", .arguments = {"--ui", "--x", "1200"}, .topLeft = {1000, 36}},
        {.name = "a click on the panel",
         .arguments = {"--ui", "--x", "1200", "--y", "12"},
         .topLeft = {1000, 36}},
        {.name = "the pointer on a menu below the panel",
         .arguments = {"--ui", "--x", "700", "--y", "400"},
         .topLeft = {500, 36}},
        {.name = "near the left edge", .arguments = {"--x", "5", "--ui"}, .topLeft = {8, 36}},
        {.name = "beyond the screen", .arguments = {"--ui", "--x", "99999"}, .topLeft = {1032, 36}},
        // Centred in the area below the panel.
        {.name = "no --x", .arguments = {"--ui"}, .topLeft = {520, 30 + (870 - 520) / 2}},
        {.name = "garbage --x",
         .arguments = {"--ui", "--x", "\xff\xfe--x"},
         .topLeft = {520, 30 + (870 - 520) / 2}},
        {.name = "--x last", .arguments = {"--ui", "--x"}, .topLeft = {520, 30 + (870 - 520) / 2}},
    };
    for (const Row& row : rows) {
        const auto window = launch(row.arguments);
        ASSERT_TRUE(window) << row.name;
        const QRect r = geometry(*window);
        EXPECT_EQ(r.topLeft(), row.topLeft) << row.name;
        EXPECT_EQ(r.size(), QSize(400, 520)) << row.name;
        app.reset();
    }
}

TEST_F(WindowProcess, EndsWhenAnotherApplicationBecomesActive) {
    ASSERT_TRUE(startAnother());
    const auto window = launch({"--ui", "--x", "1200"});
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
    EXPECT_TRUE(app->alive());
    activateAnother();
    EXPECT_TRUE(exitedWith(app->waitExit(10s), 0));
}

// A click on the empty desktop: on a desktop window (openbox focuses it); where the window
// manager sets the active window to none; on the bare root, where focus and active window
// stay ours (openbox, and GNOME's top level alike).
TEST_F(WindowProcess, EndsWhenTheDesktopIsClicked) {
    enum Desktop { desktopWindow, activeNone, bareRoot };
    for (const Desktop desktop : {desktopWindow, activeNone, bareRoot}) {
        const char* name[] = {"desktop window", "active none", "bare root"};
        std::unique_ptr<ChildProcess> icons;
        if (desktop == desktopWindow) {
            icons = std::make_unique<ChildProcess>(
                std::vector<std::string>{PANEL_HELPER, "0", "desktop"}, true);
            ASSERT_TRUE(icons->readLine(10s));
        }
        const auto window = launch({"--ui", "--x", "1200"});
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
        if (desktop == activeNone) {
            ChildProcess none({PANEL_HELPER, "0", "noactive"});
            ASSERT_TRUE(exitedWith(none.waitExit(10s), 0));
        } else {
            xdotool({"mousemove", "200", "600", "click", "1"});
        }
        EXPECT_TRUE(exitedWith(app->waitExit(10s), 0)) << name[desktop];
        app.reset();
    }
}

// Turning the wheel over another window, or pressing inside, is no click elsewhere.
TEST_F(WindowProcess, AWheelElsewhereOrAPressInsideKeepsItOpen) {
    ASSERT_TRUE(startAnother());
    const auto window = launch({"--ui", "--x", "1200"});
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
    const QRect another = geometry(otherWindow);
    xdotool({"mousemove", QString::number(another.center().x()),
             QString::number(another.center().y()), "click", "4", "click", "5"});
    clickAt(geometry(*window), 200, 480);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(app->alive());
}

// A press on the empty background moves the window with the pointer; it never ends it,
// and the window stays inside the area below the panel.
TEST_F(WindowProcess, DraggingMovesItAndKeepsItOpenAndOnScreen) {
    ASSERT_TRUE(startAnother());
    const auto window = launch({"--ui", "--x", "1200"});
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
    const QRect start = geometry(*window);
    ASSERT_EQ(start.topLeft(), QPoint(1000, 36));

    // A press and release alone.
    xdotool({"mousemove", "1060", "46", "click", "1"});
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(app->alive()) << "a press on the background ended the window";

    xdotool({"mousemove", "1060", "46", "mousedown", "1"});
    xdotool({"mousemove", "800", "300"});
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitFor([&] { return geometry(*window).topLeft() == QPoint(740, 290); }, 5s))
        << geometry(*window).x() << "," << geometry(*window).y();

    // Dragged past the top left corner: held below the panel, on the screen.
    xdotool({"mousemove", "760", "300", "mousedown", "1"});
    xdotool({"mousemove", "5", "2"});
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitFor([&] { return geometry(*window).topLeft() == QPoint(0, 30); }, 5s))
        << geometry(*window).x() << "," << geometry(*window).y();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(app->alive());
    EXPECT_TRUE(isActive(*window));

    // Still the ordinary window: another application's activation ends it.
    activateAnother();
    EXPECT_TRUE(exitedWith(app->waitExit(10s), 0));
}

TEST_F(WindowProcess, EndsByItsCloseButton) {
    const auto window = launch({"--ui", "--x", "1200"});
    ASSERT_TRUE(window);
    // A pop-over: no entry in task bars or pagers.
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"), {"-id", *window, "_NET_WM_STATE"});
    xprop.waitForFinished(5000);
    const QByteArray state = xprop.readAllStandardOutput();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_PAGER")) << state.toStdString();
    ASSERT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
    clickAt(geometry(*window), 400 - 10 - 11, 10 + 11);
    EXPECT_TRUE(exitedWith(app->waitExit(10s), 0));
}

TEST_F(WindowProcess, ARunKeepsItOpen) {
    ASSERT_TRUE(startAnother());
    const auto window = launch({"--ui", "--x", "1200"});
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
    const QRect r = geometry(*window);
    // "Normal": the run measures for a while after its flush, long enough to try both.
    clickAt(r, 100, 380);
    std::this_thread::sleep_for(100ms);
    clickAt(r, 400 - 10 - 11, 10 + 11);
    activateAnother();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(app->alive()) << "closed or deactivated during a run";

    // Through its name on the session bus, as the agent does on a click: Quit is the close
    // button's and waits for the run's end; Raise brings it back to the front.
    EXPECT_EQ(callWindow("Quit"), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(app->alive()) << "ended by Quit during a run";
    EXPECT_EQ(callWindow("Raise"), 0);
    EXPECT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
}

TEST_F(WindowProcess, CancellingTheSheetReturnsToTheWindow) {
    const auto window = launch({"--ui", "--x", "1200"});
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
    clickAt(geometry(*window), 300, 380);
    QString sheet;
    ASSERT_TRUE(waitFor(
        [&] {
            sheet = xdotool({"search", "--onlyvisible", "--name", "Extrem-Modus"});
            return !sheet.isEmpty();
        },
        20s));
    ASSERT_TRUE(waitFor([&] { return isActive(sheet); }, 10s)) << "the sheet takes the keys";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(app->alive()) << "the sheet's own window going away is no deactivation";
}

TEST_F(WindowProcess, TheSheetDoesNotKeepItOpen) {
    ASSERT_TRUE(startAnother());
    const auto window = launch({"--ui", "--x", "1200"});
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return isActive(*window); }, 10s));
    // "Extrem" scans this machine and opens the sheet as a window of its own.
    clickAt(geometry(*window), 300, 380);
    ASSERT_TRUE(waitFor(
        [&] {
            return !xdotool({"search", "--onlyvisible", "--name", "Extrem-Modus"}).isEmpty();
        },
        20s));
    EXPECT_TRUE(app->alive());
    activateAnother();
    EXPECT_TRUE(exitedWith(app->waitExit(10s), 0));
}

// Plasma's default: a panel at the bottom, clicked at (1064, 778) on a 1280x800 screen.
TEST(WindowAtABottomPanel, OpensAboveItNearTheClick) {
    PrivateXServer x;
    if (!x.start("1280x800x24") || !x.startOpenbox()) GTEST_SKIP() << "no Xvfb or openbox";
    ChildProcess panel({PANEL_HELPER, "44", "bottom"}, true);
    ASSERT_TRUE(panel.readLine(10s));
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().constData(), 1);
    ChildProcess app({BRISOLO, "--ui", "--x", "1064", "--y", "778"});
    QString window;
    ASSERT_TRUE(waitFor(
        [&] {
            window = xdotool({"search", "--onlyvisible", "--pid", QString::number(app.pid())})
                         .section('\n', 0, 0);
            return !window.isEmpty();
        },
        10s));
    QRect r;
    const QString shell = xdotool({"getwindowgeometry", "--shell", window});
    for (const QString& line : shell.split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X=")) r.moveLeft(value.toInt());
        if (line.startsWith("Y=")) r.moveTop(value.toInt());
        if (line.startsWith("WIDTH=")) r.setWidth(value.toInt());
        if (line.startsWith("HEIGHT=")) r.setHeight(value.toInt());
    }
    // Its bottom edge 6 above the panel's top edge (756), centred on the click.
    EXPECT_EQ(r, QRect(864, 756 - 6 - 520, 400, 520));
}

}  // namespace
}  // namespace brisolo::testing

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

// Without any real screen (Qt's offscreen platform) and with a garbage anchor the window
// process still builds its window and stays up: it would exit at once with status 1 if the
// window could not be built, or die of a signal.
TEST(WindowProcessOffscreen, StartsWithoutScreensAndBadArguments) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
    } rows[] = {
        {.name = "garbage anchor", .arguments = {"--ui", "--x", "--x"}},
        {.name = "huge anchor", .arguments = {"--ui", "--x", "1e308"}},
        {.name = "no anchor", .arguments = {"--ui"}},
    };
    for (const Row& row : rows) {
        // On no session bus: there is one window per session, and other tests' share one.
        std::vector<std::string> argv = {"/usr/bin/env", "QT_QPA_PLATFORM=offscreen",
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                                         BRISOLO};
        argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
        ChildProcess app(argv, true);
        ASSERT_TRUE(app.started()) << row.name;
        EXPECT_EQ(app.waitExit(1500ms), std::nullopt) << row.name << ": ended early";
    }
}

// A copy of the program and its window program in a folder of its own, as someone might run
// it from a download folder; root runs it.
TEST(WindowProgram, IsStartedOnlyFromFilesAndFoldersOfTheUserOrRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
    // A session of its own: a window of a test running beside this one would take the start.
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().constData(), 1);
    struct Row {
        const char* name;
        std::function<void(const std::string& dir, const std::string& window)> change;
        const char* message;  // none: the window starts
    } rows[] = {
        {.name = "own files",
         .change = [](const std::string&, const std::string&) {},
         .message = nullptr},
        {.name = "program planted by another user",
         .change =
             [](const std::string&, const std::string& window) {
                 ASSERT_EQ(::chown(window.c_str(), 65534, 65534), 0);
             },
         .message = "gehört einem anderen Benutzer"},
        {.name = "program writable by its group",
         .change = [](const std::string&,
                      const std::string& window) { ::chmod(window.c_str(), 0775); },
         .message = "auch für andere beschreibbar"},
        {.name = "folder writable by all",
         .change = [](const std::string& dir, const std::string&) { ::chmod(dir.c_str(), 0777); },
         .message = "auch für andere beschreibbar"},
        {.name = "folder of another user",
         .change = [](const std::string& dir,
                      const std::string&) { ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0); },
         .message = "gehört einem anderen Benutzer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir tree;
        const std::string dir = tree.path().toStdString() + "/bin";
        const std::string program = dir + "/brisolo";
        const std::string window = dir + "/brisolo-window";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
        ::chmod(dir.c_str(), 0755);
        ASSERT_TRUE(QFile::copy(BRISOLO, QString::fromStdString(program)));
        ASSERT_TRUE(QFile::copy(BRISOLO_WINDOW_PROGRAM, QString::fromStdString(window)));
        ::chmod(program.c_str(), 0755);
        ::chmod(window.c_str(), 0755);
        row.change(dir, window);

        ChildProcess app({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "/bin/sh", "-c",
                          "exec \"$0\" --ui 2>&1", program},
                         true);
        ASSERT_TRUE(app.started());
        if (!row.message) {
            EXPECT_EQ(app.waitExit(1500ms), std::nullopt) << "ended early";
            continue;
        }
        std::string output;
        while (const auto line = app.readLine(10s)) output += *line + "\n";
        EXPECT_TRUE(exitedWith(app.waitExit(10s), 1)) << output;
        EXPECT_NE(output.find("das Fenster kann nicht gestartet werden"), std::string::npos)
            << output;
        EXPECT_NE(output.find(row.message), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace brisolo::testing
