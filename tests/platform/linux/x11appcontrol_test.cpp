#include "platform/linux/x11appcontrol.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/linux/linuxprocesscontrol.h"
#include "support/childprocess.h"
#include "support/privatexserver.h"

namespace brisolo::linux_backend {
namespace {

using namespace std::chrono_literals;
using brisolo::testing::ChildProcess;
using brisolo::testing::exitedWith;
using brisolo::testing::killedBy;
using brisolo::testing::waitFor;

TEST(PrivateXServer, EndsWithoutLeavingItsSocket) {
    QByteArray socket;
    struct stat ours {};
    {
        brisolo::testing::PrivateXServer server;
        if (!server.start()) GTEST_SKIP() << "no Xvfb";
        socket = "/tmp/.X11-unix/X" + server.display().mid(1);
        ASSERT_EQ(::stat(socket.constData(), &ours), 0) << socket.constData();
    }
    // A server of a test running beside this one may take the freed number at once, and its
    // socket may even get the freed inode: only a socket made at the same moment is ours.
    struct stat now {};
    const bool same = ::stat(socket.constData(), &now) == 0 && now.st_ino == ours.st_ino &&
                      now.st_ctim.tv_sec == ours.st_ctim.tv_sec &&
                      now.st_ctim.tv_nsec == ours.st_ctim.tv_nsec;
    EXPECT_FALSE(same) << socket.constData();
}

// A private X server per test, so another test's window manager cannot interfere; with the
// parameter true, openbox manages it.
class X11App : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!m_server.start()) GTEST_SKIP() << "no Xvfb";
        apps = std::make_unique<X11AppControl>(control, m_server.display());
        if (GetParam()) {
            ASSERT_TRUE(m_server.startOpenbox()) << "openbox did not start";
        }
    }

    // A helper window in `mode`, shown (and managed, with a manager) before it returns.
    std::unique_ptr<ChildProcess> window(const std::string& mode, const char* machine = nullptr) {
        std::vector<std::string> argv{WINDOW_HELPER, mode};
        if (machine) argv.insert(argv.end(), {"--machine", machine});
        auto child = std::make_unique<ChildProcess>(argv, true);
        EXPECT_EQ(child->readLine(10s), "ready");
        if (mode != "windowless" && !machine) {
            EXPECT_TRUE(waitFor([&] { return !apps->windowsOf(child->pid()).isEmpty(); }));
        }
        return child;
    }

    ProcessIdentity identity(const ChildProcess& child) const {
        const auto found = control.identify(child.pid());
        EXPECT_TRUE(found.has_value());
        return found.value_or(ProcessIdentity{});
    }

    QByteArray display() const { return m_server.display(); }

    LinuxProcessControl control;
    std::unique_ptr<X11AppControl> apps;

private:
    brisolo::testing::PrivateXServer m_server;
};

TEST_P(X11App, PoliteApplicationClosesItsWindowAndExits) {
    auto app = window("polite");
    const ProcessIdentity id = identity(*app);
    EXPECT_TRUE(apps->isRunning(id));
    apps->terminate(id);
    EXPECT_EQ(app->readLine(10s), "closing");
    EXPECT_TRUE(exitedWith(app->waitExit(10s), 0))
        << "ended by a signal instead of the close request";
    EXPECT_FALSE(apps->isRunning(id));
}

TEST_P(X11App, StubbornApplicationIsAskedAndStays) {
    auto app = window("stubborn");
    const ProcessIdentity id = identity(*app);
    apps->terminate(id);
    EXPECT_EQ(app->readLine(10s), "ignored");
    EXPECT_TRUE(apps->isRunning(id));
    apps->forceTerminate(id);
    EXPECT_TRUE(killedBy(app->waitExit(10s), SIGKILL));
    EXPECT_FALSE(apps->isRunning(id));
}

TEST_P(X11App, WithoutAWindowToAskTheApplicationGetsSigterm) {
    struct Case {
        const char* name;
        const char* mode;
        const char* machine;
    };
    // A window that claims our pid from another host belongs to someone else.
    for (const Case& c : {Case{"windowless", "windowless", nullptr},
                          Case{"windowOnAnotherHost", "polite", "elsewhere.example"}}) {
        SCOPED_TRACE(c.name);
        auto app = window(c.mode, c.machine);
        apps->terminate(identity(*app));
        EXPECT_TRUE(killedBy(app->waitExit(10s), SIGTERM));
    }
}

TEST_P(X11App, AReplacedProcessIsNeitherAskedNorSignalled) {
    auto app = window("polite");
    ProcessIdentity stale = identity(*app);
    stale.startTime += 1;
    EXPECT_FALSE(apps->isRunning(stale));
    apps->terminate(stale);
    apps->forceTerminate(stale);
    EXPECT_FALSE(app->readLine(300ms).has_value());
    EXPECT_TRUE(app->alive());
}

// Tk sets no _NET_WM_PID: its window is found through the X server's record of the client,
// and the close request arrives before any signal would.
TEST_P(X11App, ATkApplicationGetsItsCloseRequest) {
    if (::access("/usr/bin/wish", X_OK) != 0) GTEST_SKIP() << "no Tk (wish)";
    QTemporaryDir dir;
    const QString script = dir.filePath("app.tcl");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "wm title . Tk-Probe\n"
            "wm protocol . WM_DELETE_WINDOW { puts closing; flush stdout; exit 0 }\n"
            "pack [label .l -text Tk]\n"
            "update\n"
            "puts ready; flush stdout\n");
    }
    ChildProcess app({"/usr/bin/env", "DISPLAY=" + display().toStdString(), "/usr/bin/wish",
                      script.toStdString()},
                     true);
    ASSERT_EQ(app.readLine(10s), "ready");
    ASSERT_TRUE(waitFor([&] { return !apps->windowsOf(app.pid()).isEmpty(); }))
        << "no window found for the Tk application";
    apps->terminate(identity(app));
    EXPECT_EQ(app.readLine(10s), "closing");
    EXPECT_TRUE(exitedWith(app.waitExit(10s), 0)) << "ended by a signal, not the close request";
}

INSTANTIATE_TEST_SUITE_P(Desktop, X11App, ::testing::Values(true, false), [](const auto& info) {
    return info.param ? "openbox" : "noWindowManager";
});

TEST(X11AppControl, WithoutADisplayTheApplicationGetsSigterm) {
    LinuxProcessControl control;
    X11AppControl apps(control, "unix:/nonexistent/brisolo-no-display");
    ChildProcess app({WINDOW_HELPER, "windowless"}, true);
    ASSERT_EQ(app.readLine(10s), "ready");
    const auto id = control.identify(app.pid());
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(apps.windowsOf(app.pid()).isEmpty());
    apps.terminate(*id);
    EXPECT_TRUE(killedBy(app.waitExit(10s), SIGTERM));
    EXPECT_TRUE(apps.shellApps().isEmpty());
}

}  // namespace
}  // namespace brisolo::linux_backend
