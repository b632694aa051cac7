// No panel to show the item: the user is told once what to install, by a notification to
// the desktop's notification server (a process of its own on the bus) and in the log.
#include <gtest/gtest.h>

#include "agentfixture.h"
#include "platform/linux/tray/nohosthint.h"
#include "support/childprocess.h"

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;
using linux_backend::NoHostHint;

class NoHost : public AgentOnBus {
protected:
    void SetUp() override {
        AgentOnBus::SetUp();
        m_server = std::make_unique<ChildProcess>(
            std::vector<std::string>{NOTIFICATION_SERVER, m_bus.address().toStdString()}, true);
        ASSERT_EQ(m_server->readLine(10s), "ready");
    }
    // The next notification the server got, waiting while the event loop runs.
    std::optional<std::string> notification(std::chrono::milliseconds timeout) {
        std::optional<std::string> line;
        pump([&] { return (line = m_server->readLine(10ms)).has_value(); }, timeout);
        return line;
    }
    std::unique_ptr<ChildProcess> m_server;
};

TEST_F(NoHost, OneNotificationAndOneLogLineSayWhatToInstall) {
    ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    LogCapture log;
    startAgent();
    ::unsetenv("XDG_CURRENT_DESKTOP");
    // Nothing before the grace is over.
    EXPECT_EQ(notification(200ms), std::nullopt);
    ASSERT_TRUE(m_later.holds(NoHostHint::kGrace));
    EXPECT_EQ(m_later.run(NoHostHint::kGrace), 1);

    const std::optional<std::string> shown = notification(10s);
    ASSERT_TRUE(shown) << log.lines().join('\n').toStdString();
    const QString text = QString::fromStdString(*shown);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Brisolo|org.brisolo.Brisolo|"))) << *shown;
    EXPECT_TRUE(text.contains(QStringLiteral("gnome-shell-extension-appindicator"))) << *shown;
    EXPECT_TRUE(text.contains(QStringLiteral("„AppIndicator and KStatusNotifierItem Support“")))
        << *shown;
    ASSERT_EQ(log.lines().filter(QStringLiteral("gnome-shell-extension-appindicator")).size(), 1);

    // Once: the refreshes go on, nothing more is said, and a panel that comes takes the
    // item and the notification is taken back.
    for (int i = 0; i < 5; ++i) m_ticker.tick();
    EXPECT_FALSE(m_later.holds(NoHostHint::kGrace));
    EXPECT_EQ(notification(300ms), std::nullopt);
    ASSERT_TRUE(startWatcher());
    EXPECT_TRUE(registered());
    EXPECT_EQ(notification(10s), "closed|1");
}

TEST_F(NoHost, NothingIsSaidWhenAPanelTookTheItem) {
    ASSERT_TRUE(startWatcher());
    LogCapture log;
    startAgent();
    ASSERT_TRUE(registered());
    EXPECT_EQ(m_later.run(NoHostHint::kGrace), 1);
    EXPECT_EQ(notification(500ms), std::nullopt);
    EXPECT_TRUE(log.lines().filter(QStringLiteral("Panel")).isEmpty());
}

TEST(NoHostHintText, NamesWhatEachDesktopNeeds) {
    struct Row {
        const char* desktop;
        const char* names;
    } rows[] = {
        {"GNOME", "gnome-shell-extension-appindicator"},
        {"ubuntu:GNOME", "„Erweiterungen“"},
        {"gnome", "AppIndicator"},
        {"KDE", "„Systemabzugsleiste“"},
        {"XFCE", "„Statusbenachrichtigungen“"},
        {"X-Cinnamon", "StatusNotifierItem"},
        {"", "StatusNotifierItem"},
        {"GNOMEish", "StatusNotifierItem"},
    };
    for (const Row& row : rows) {
        const NoHostHint::Text text = NoHostHint::text(QString::fromUtf8(row.desktop));
        EXPECT_TRUE(text.body.contains(QString::fromUtf8(row.names)))
            << row.desktop << ": " << text.body.toStdString();
        EXPECT_TRUE(text.body.endsWith(QStringLiteral("Brisolo erscheint dann von selbst.")))
            << row.desktop;
        EXPECT_FALSE(text.summary.isEmpty());
    }
}

}  // namespace
}  // namespace brisolo::testing
