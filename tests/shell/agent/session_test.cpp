// One Brisolo per session: the real program, as users start it, on private session buses,
// one bus standing for one login session.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "agentfixture.h"
#include "support/childprocess.h"
#include "support/privatebus.h"
#include "testwatcher.h"

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

const QString kAgentName = QStringLiteral("org.brisolo.Brisolo");
const QString kWindowName = QStringLiteral("org.brisolo.Brisolo.Window");

// The parent pid of `pid` from /proc/PID/stat; 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toInt() : 0;
}

// A login session: its own bus with a panel's watcher on it, and the agents and windows
// started in it. Windows are the agents' children; they are ended by the pid the bus
// names, after checking that it is one.
class Session {
public:
    static inline int s_count = 0;

    bool start(const QString& home) {
        if (!m_bus.start()) return false;
        m_name = QStringLiteral("session-%1").arg(++s_count);
        m_client = QDBusConnection::connectToBus(QString::fromLatin1(m_bus.address()), m_name);
        m_watcher = std::make_unique<TestWatcher>(m_bus.address(), m_name + QStringLiteral("-w"),
                                                  TestWatcher::Answer::accept);
        m_home = home;
        return m_client.isConnected() && m_watcher->claim();
    }
    ~Session() {
        endWindow();
        m_agents.clear();
        m_watcher.reset();
        QDBusConnection::disconnectFromBus(m_name);
        QDBusConnection::disconnectFromBus(m_name + QStringLiteral("-w"));
    }

    // Starts `brisolo` with `arguments` in this session, as its desktop would.
    ChildProcess& run(std::vector<std::string> arguments = {}) {
        std::vector<std::string> argv = {
            "/usr/bin/env",
            "-u",
            "XDG_SESSION_ID",
            "DBUS_SESSION_BUS_ADDRESS=" + m_bus.address().toStdString(),
            "XDG_CONFIG_HOME=" + m_home.toStdString(),
            BRISOLO_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        m_agents.push_back(std::make_unique<ChildProcess>(argv));
        return *m_agents.back();
    }

    pid_t ownerOf(const QString& name) {
        const QDBusReply<uint> pid = m_client.interface()->servicePid(name);
        return pid.isValid() ? static_cast<pid_t>(pid.value()) : 0;
    }
    bool owned(const QString& name) { return m_client.interface()->isServiceRegistered(name); }

    // The agent's item is registered with this session's watcher.
    bool registered(const ChildProcess& agent) {
        return pump([&] {
            for (const TestWatcher::Registration& r : m_watcher->registrations())
                if (r.service == QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(agent.pid()))
                    return true;
            return false;
        });
    }

    QDBusMessage activate(const ChildProcess& agent, int x, int y) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(agent.pid()),
            QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"));
        call << x << y;
        return m_client.call(call, QDBus::Block, 10000);
    }

    // Ends the session's window if one of our agents started it.
    void endWindow() {
        const pid_t window = ownerOf(kWindowName);
        if (window <= 0) return;
        for (const auto& agent : m_agents)
            if (agent->alive() && parentOf(window) == agent->pid()) ::kill(window, SIGKILL);
        pump([&] { return !owned(kWindowName); }, 5s);
    }

    const QList<TestWatcher::Registration>& registrations() const {
        return m_watcher->registrations();
    }

private:
    PrivateBus m_bus;
    QString m_name, m_home;
    QDBusConnection m_client{QString()};
    std::unique_ptr<TestWatcher> m_watcher;
    std::vector<std::unique_ptr<ChildProcess>> m_agents;
};

class Sessions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }
    QTemporaryDir m_home;
};

TEST_F(Sessions, ASecondAgentLeavesTheFirstAloneAndOpensItsWindow) {
    Session session;
    ASSERT_TRUE(session.start(m_home.path()));
    ChildProcess& first = session.run();
    ASSERT_TRUE(session.registered(first));
    ASSERT_TRUE(pump([&] { return session.ownerOf(kAgentName) == first.pid(); }));

    ChildProcess& second = session.run();
    EXPECT_TRUE(exitedWith(second.waitExit(10s), 0));
    EXPECT_TRUE(first.alive());
    EXPECT_EQ(session.registrations().size(), 1);
    EXPECT_EQ(session.ownerOf(kAgentName), first.pid());

    // It asked the first for its window, as a click would.
    ASSERT_TRUE(pump([&] { return session.owned(kWindowName); }));
    const pid_t window = session.ownerOf(kWindowName);
    EXPECT_EQ(parentOf(window), first.pid());

    // A second window process likewise: it raises the first and goes.
    ChildProcess& secondWindow = session.run({"--ui", "--x", "10"});
    EXPECT_TRUE(exitedWith(secondWindow.waitExit(10s), 0));
    EXPECT_EQ(session.ownerOf(kWindowName), window);
}

TEST_F(Sessions, AClickInOneSessionLeavesTheOtherSessionsAgentAlone) {
    Session here, there;
    ASSERT_TRUE(here.start(m_home.filePath(QStringLiteral("here"))));
    ASSERT_TRUE(there.start(m_home.filePath(QStringLiteral("there"))));
    ChildProcess& agent = here.run();
    ChildProcess& other = there.run();
    ASSERT_TRUE(here.registered(agent));
    ASSERT_TRUE(there.registered(other));

    ASSERT_EQ(here.activate(agent, 300, 10).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(pump([&] { return here.owned(kWindowName); }));
    EXPECT_EQ(parentOf(here.ownerOf(kWindowName)), agent.pid());
    // An old agent would have sent its SIGTERM by now; give it time to show.
    pump([] { return false; }, 500ms);
    EXPECT_TRUE(other.alive());
    EXPECT_EQ(there.ownerOf(kAgentName), other.pid());
    EXPECT_EQ(there.registrations().size(), 1);
    EXPECT_FALSE(there.owned(kWindowName));

    // A second click raises the window it has: still one.
    const pid_t window = here.ownerOf(kWindowName);
    ASSERT_EQ(here.activate(agent, 300, 10).type(), QDBusMessage::ReplyMessage);
    pump([] { return false; }, 300ms);
    EXPECT_EQ(here.ownerOf(kWindowName), window);
}

}  // namespace
}  // namespace brisolo::testing
