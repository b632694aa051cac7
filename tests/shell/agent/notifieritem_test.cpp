// The agent's item on Qt Core and Qt D-Bus alone: hosted while a watcher takes it, and
// told to move to the tray icon only when no watcher does.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <chrono>

#include "agentfixture.h"
#include "platform/linux/tray/notifierstatusitem.h"

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

class NotifierItemOnBus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_bus.start()); }
    void TearDown() override {
        m_item.reset();
        m_watcher.reset();
        for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
    }

    QDBusConnection connect(const QString& role) {
        const QString name = QStringLiteral("notifier-%1-%2").arg(role).arg(++s_connections);
        m_names << name;
        return QDBusConnection::connectToBus(QString::fromLatin1(m_bus.address()), name);
    }
    bool startWatcher(TestWatcher::Answer answer = TestWatcher::Answer::accept) {
        const QString name = QStringLiteral("notifier-watcher-%1").arg(++s_connections);
        m_names << name;
        m_watcher = std::make_unique<TestWatcher>(m_bus.address(), name, answer);
        return m_watcher->claim();
    }
    void startItem(std::optional<QDBusConnection> bus = std::nullopt,
                   std::chrono::milliseconds grace = 200ms) {
        m_item = std::make_unique<linux_backend::NotifierStatusItem>(
            bus ? *bus : connect(QStringLiteral("item")), QStringLiteral("org.brisolo.Brisolo"),
            [this] { ++m_unhosted; }, grace);
        m_item->setTitle(QStringLiteral(" 3,4 GB"), QStringLiteral(" 88,8 GB"),
                         QStringLiteral("3,4 GB frei"));
    }
    // Runs the event loop for `time`, long past the grace.
    static void idle(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        pump([&] { return std::chrono::steady_clock::now() > end; });
    }

    static inline int s_connections = 0;
    PrivateBus m_bus;
    QStringList m_names;
    std::unique_ptr<TestWatcher> m_watcher;
    std::unique_ptr<linux_backend::NotifierStatusItem> m_item;
    int m_unhosted = 0;
};

TEST_F(NotifierItemOnBus, AWatcherThatTakesTheItemKeepsItHereEvenWhenItChangesHands) {
    ASSERT_TRUE(startWatcher());
    startItem();
    ASSERT_TRUE(pump([&] { return m_item->hosted(); }));

    // The panel restarts: its new watcher answers within the grace.
    m_watcher.reset();
    ASSERT_TRUE(startWatcher());
    ASSERT_TRUE(pump([&] { return m_item->hosted() && m_watcher->registrations().size() == 1; }));
    idle(400ms);
    EXPECT_TRUE(m_item->hosted());
    EXPECT_EQ(m_unhosted, 0);
}

TEST_F(NotifierItemOnBus, NoWatcherARefusalOrAWatcherGoneForGoodMovesItOnceToTheTrayIcon) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no watcher", [] {}},
        {"a refusal", [this] { ASSERT_TRUE(startWatcher(TestWatcher::Answer::refuse)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_unhosted = 0;
        m_watcher.reset();
        c.arrange();
        startItem();
        EXPECT_TRUE(pump([&] { return m_unhosted > 0; }));
        idle(300ms);
        EXPECT_EQ(m_unhosted, 1);
        m_item.reset();
    }

    m_unhosted = 0;
    ASSERT_TRUE(startWatcher());
    startItem();
    ASSERT_TRUE(pump([&] { return m_item->hosted(); }));
    m_watcher.reset();
    EXPECT_TRUE(pump([&] { return m_unhosted > 0; }));
    idle(300ms);
    EXPECT_EQ(m_unhosted, 1);
}

TEST_F(NotifierItemOnBus, WithoutASessionBusItMovesToTheTrayIconFromTheEventLoop) {
    startItem(QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_EQ(m_unhosted, 0);  // not from inside setTitle
    EXPECT_TRUE(pump([&] { return m_unhosted == 1; }));
}

}  // namespace
}  // namespace brisolo::testing
