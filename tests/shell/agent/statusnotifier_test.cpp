#include <climits>

#include "../../engine/qtprinters.h"
#include "agentfixture.h"
#include "memory/formatbytes.h"
#include "platform/linux/linuxkernelmemory.h"
#include "platform/linux/tray/chippixmaps.h"
#include "platform/linux/tray/dbustypes.h"
#include "platform/linux/tray/statusnotifieritem.h"
#include "support/privatexserver.h"

namespace brisolo::testing {
namespace {

using linux_backend::MenuItemProperties;
using linux_backend::MenuLayoutItem;
using linux_backend::SniPixmaps;
using linux_backend::SniToolTip;
using namespace std::chrono_literals;

template <typename T>
T demarshal(const QVariant& value) {
    T out{};
    value.value<QDBusArgument>() >> out;
    return out;
}

TEST_F(AgentOnBus, RegistersWithTheWatcherAndShowsFigureIconAndMenu) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    ASSERT_EQ(m_watcher->registrations().size(), 1);
    EXPECT_EQ(m_watcher->registrations()[0].service, itemService());
    EXPECT_EQ(m_watcher->registrations()[0].sender, m_agentBus->baseService());
    EXPECT_FALSE(m_item->usesTrayIcon());

    EXPECT_EQ(property(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral(" 3,4 GB"));
    EXPECT_EQ(property(QStringLiteral("XAyatanaLabelGuide")).toString(),
              QStringLiteral(" 88,8 GB"));
    EXPECT_EQ(property(QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
              QStringLiteral("/MenuBar"));
    EXPECT_EQ(property(QStringLiteral("ItemIsMenu")), QVariant(false));
    EXPECT_EQ(property(QStringLiteral("Category")).toString(), QStringLiteral("Hardware"));
    EXPECT_EQ(property(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(property(QStringLiteral("Title")).toString(), QStringLiteral("Brisolo"));
    EXPECT_EQ(property(QStringLiteral("Id")).toString(), QStringLiteral("org.brisolo.Brisolo"));

    const auto toolTip = demarshal<SniToolTip>(property(QStringLiteral("ToolTip")));
    EXPECT_EQ(toolTip.title, QStringLiteral("Brisolo"));
    EXPECT_EQ(toolTip.text, QStringLiteral("3,4 GB frei von 16 GB"));

    const auto pixmaps = demarshal<SniPixmaps>(property(QStringLiteral("IconPixmap")));
    ASSERT_EQ(pixmaps.size(), linux_backend::kChipSizes.size());
    for (qsizetype i = 0; i < pixmaps.size(); ++i) {
        const int size = linux_backend::kChipSizes[i];
        EXPECT_EQ(pixmaps[i].width, size);
        EXPECT_EQ(pixmaps[i].height, size);
        ASSERT_EQ(pixmaps[i].bytes.size(), size * size * 4);
        // Network byte order: the alpha byte comes first. The symbol covers part of the
        // square and leaves the corners clear.
        int opaque = 0;
        for (int p = 0; p < size * size; ++p) opaque += uchar(pixmaps[i].bytes[p * 4]) > 128;
        EXPECT_GT(opaque, size * size / 4) << size;
        for (const int corner : {0, size - 1, size * (size - 1), size * size - 1})
            EXPECT_EQ(uchar(pixmaps[i].bytes[corner * 4]), 0) << size;
    }
    // This test program lies where no icon folder is: no name for hosts to look up in vain.
    EXPECT_EQ(property(QStringLiteral("IconName")).toString(), QString());
}

TEST_F(AgentOnBus, AnswersEveryPropertyAHostMayAskForOneByOne) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    for (const char* name :
         {"Category", "Id", "Title", "Status", "WindowId", "IconThemePath", "Menu", "ItemIsMenu",
          "IconName", "IconPixmap", "OverlayIconName", "OverlayIconPixmap", "AttentionIconName",
          "AttentionIconPixmap", "AttentionMovieName", "ToolTip", "XAyatanaLabel",
          "XAyatanaLabelGuide", "XAyatanaOrderingIndex"})
        EXPECT_TRUE(property(QString::fromLatin1(name)).isValid()) << name;
    for (const char* name : {"Version", "TextDirection", "Status", "IconThemePath"})
        EXPECT_TRUE(property(QString::fromLatin1(name), QStringLiteral("com.canonical.dbusmenu"),
                             QStringLiteral("/MenuBar"))
                        .isValid())
            << name;
    EXPECT_EQ(property(QStringLiteral("Version"), QStringLiteral("com.canonical.dbusmenu"),
                       QStringLiteral("/MenuBar"))
                  .toUInt(),
              3u);
}

TEST_F(AgentOnBus, LabelFollowsAChangedReadingAtTheNextRefreshAndOnlyThen) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    EXPECT_EQ(m_ticker.interval, std::chrono::seconds(3));
    SignalRecorder recorder;
    for (const char* member : {"XAyatanaNewLabel", "NewToolTip", "NewIcon", "NewTitle"})
        ASSERT_TRUE(recorder.listen(*m_client, itemService(), QStringLiteral("/StatusNotifierItem"),
                                    QStringLiteral("org.kde.StatusNotifierItem"),
                                    QString::fromLatin1(member)));

    setFree(5 * kGiB);
    m_ticker.tick();
    ASSERT_TRUE(pump([&] { return recorder.count(QStringLiteral("NewToolTip")) == 1; }));
    EXPECT_EQ(recorder.count(QStringLiteral("XAyatanaNewLabel")), 1);
    EXPECT_EQ(recorder.received[0].arguments.value(0).toString(), QStringLiteral(" 5,0 GB"));
    EXPECT_EQ(property(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral(" 5,0 GB"));

    // An unchanged reading sends nothing: a round trip after the tick sees no new signal.
    m_ticker.tick();
    m_ticker.tick();
    (void)property(QStringLiteral("XAyatanaLabel"));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.received.size(), 2);

    // A total the kernel gives short of the installed size (23,5 GiB) is written as the
    // window writes it.
    m_kernel.physical = 47 * kGiB / 2;
    setFree(5 * kGiB);
    m_ticker.tick();
    ASSERT_TRUE(pump([&] { return recorder.count(QStringLiteral("NewToolTip")) == 2; }));
    const auto toolTip = qdbus_cast<linux_backend::SniToolTip>(property(QStringLiteral("ToolTip")));
    EXPECT_EQ(toolTip.text, QStringLiteral("5,0 GB frei von ") + formatTotal(47 * kGiB / 2));
    EXPECT_EQ(toolTip.text, QStringLiteral("5,0 GB frei von 24 GB"));
}

TEST_F(AgentOnBus, MenuLayoutHoldsTheThreeEntriesAndTheCheckStateOfTheLoginItem) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    const QDBusMessage reply = callMenu(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const auto root = demarshal<MenuLayoutItem>(reply.arguments().value(1));
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")).toString(),
              QStringLiteral("submenu"));
    ASSERT_EQ(root.children.size(), 5);
    const QStringList labels = {QStringLiteral("Fenster öffnen"), QString(),
                                QStringLiteral("Beim Anmelden starten"), QString(),
                                QStringLiteral("Brisolo beenden")};
    for (int i = 0; i < 5; ++i) {
        const QVariantMap& p = root.children[i].properties;
        if (labels[i].isEmpty()) {
            EXPECT_EQ(p.value(QStringLiteral("type")).toString(), QStringLiteral("separator"));
            continue;
        }
        EXPECT_EQ(p.value(QStringLiteral("label")).toString(), labels[i]);
    }
    const QVariantMap& login = root.children[2].properties;
    EXPECT_EQ(login.value(QStringLiteral("toggle-type")).toString(), QStringLiteral("checkmark"));
    // The first start registered the login item.
    EXPECT_EQ(login.value(QStringLiteral("toggle-state")).toInt(), 1);
    const QVariant shortcut = root.children[4].properties.value(QStringLiteral("shortcut"));
    QList<QStringList> keys;
    shortcut.value<QDBusArgument>() >> keys;
    EXPECT_EQ(keys, (QList<QStringList>{{QStringLiteral("q")}}));

    // The entry removed by hand: the check mark follows when the menu is about to show.
    ASSERT_TRUE(QFile::remove(m_login->entryPath()));
    const QDBusMessage shown = callMenu(QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(shown.arguments().value(0), QVariant(true));
    EXPECT_EQ(callMenu(QStringLiteral("GetProperty"), {3, QStringLiteral("toggle-state")})
                  .arguments()
                  .value(0)
                  .value<QDBusVariant>()
                  .variant()
                  .toInt(),
              0);
    const QDBusMessage group =
        callMenu(QStringLiteral("GetGroupProperties"),
                 {QVariant::fromValue(QList<int>{1, 5}), QStringList{QStringLiteral("label")}});
    const auto items = demarshal<QList<MenuItemProperties>>(group.arguments().value(0));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].properties,
              (QVariantMap{{QStringLiteral("label"), QStringLiteral("Brisolo beenden")}}));
}

TEST_F(AgentOnBus, UnknownMenuIdsGetAnErrorAndChangeNothing) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    struct Case {
        const char* name;
        QString method;
        QVariantList arguments;
    };
    const QList<Case> cases = {
        {.name = "layout",
         .method = QStringLiteral("GetLayout"),
         .arguments = {99, -1, QStringList()}},
        {.name = "negative",
         .method = QStringLiteral("GetLayout"),
         .arguments = {-1, 0, QStringList()}},
        {.name = "property",
         .method = QStringLiteral("GetProperty"),
         .arguments = {6, QStringLiteral("label")}},
        {.name = "no such property",
         .method = QStringLiteral("GetProperty"),
         .arguments = {1, QStringLiteral("colour")}},
        {.name = "event",
         .method = QStringLiteral("Event"),
         .arguments = {42, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}},
        {.name = "about to show", .method = QStringLiteral("AboutToShow"), .arguments = {1000}},
        {.name = "wrong signature",
         .method = QStringLiteral("Event"),
         .arguments = {QStringLiteral("x")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(callMenu(c.method, c.arguments).type(), QDBusMessage::ErrorMessage) << c.name;

    const QDBusMessage group =
        callMenu(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 77})});
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(1)), QList<int>{77});
    QCoreApplication::processEvents();
    EXPECT_TRUE(launches().isEmpty());
    EXPECT_EQ(m_quits, 0);
}

TEST_F(AgentOnBus, EachMenuEntryDoesItsAction) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    const QVariant noData = QVariant::fromValue(QDBusVariant(0));

    // A click first, so the menu's window goes where the item was clicked.
    callItem(QStringLiteral("Activate"), {640, 12});
    ASSERT_TRUE(pump([&] { return launches().size() == 1; }));
    endChild();
    m_clock.advance(AgentDelegate::kOpenInterval);
    callMenu(QStringLiteral("Event"), {1, QStringLiteral("clicked"), noData, 0u});
    ASSERT_TRUE(pump([&] { return launches().size() == 2; }));
    EXPECT_EQ(launches().last().mid(0, 3),
              (QStringList{QStringLiteral("--ui"), QStringLiteral("--x"), QStringLiteral("640")}));

    // Other events than a click do nothing.
    callMenu(QStringLiteral("Event"), {3, QStringLiteral("hovered"), noData, 0u});
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_login->enabled());
    callMenu(QStringLiteral("Event"), {3, QStringLiteral("clicked"), noData, 0u});
    ASSERT_TRUE(pump([&] { return !m_login->enabled(); }));
    EXPECT_FALSE(QFile::exists(m_login->entryPath()));
    callMenu(QStringLiteral("EventGroup"),
             {QVariant::fromValue(QList<linux_backend::MenuEvent>{
                 {3, QStringLiteral("clicked"), QDBusVariant(0), 0u}})});
    ASSERT_TRUE(pump([&] { return m_login->enabled(); }));

    // Quitting leaves the window process running.
    const pid_t window = m_launcher->child();
    ASSERT_GT(window, 0);
    callMenu(QStringLiteral("Event"), {5, QStringLiteral("clicked"), noData, 0u});
    ASSERT_TRUE(pump([&] { return m_quits == 1; }));
    EXPECT_EQ(::kill(window, 0), 0);
    EXPECT_TRUE(m_launcher->running());
}

TEST_F(AgentOnBus, ActivateStartsOneWindowProcessAtATimeWithTheClickPosition) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    struct Case {
        const char* name;
        int x;
        const char* argument;
    };
    const Case cases[] = {
        {.name = "ordinary", .x = 812, .argument = "812"},
        {.name = "left of the screen", .x = -5, .argument = "-5"},
        {.name = "absurdly far left", .x = INT_MIN, .argument = "-2147483648"},
        {.name = "absurdly far right", .x = INT_MAX, .argument = "2147483647"},
    };
    int started = 0;
    for (const Case& c : cases) {
        m_clock.advance(AgentDelegate::kOpenInterval);
        callItem(QStringLiteral("Activate"), {c.x, INT_MIN});
        ASSERT_TRUE(pump([&] { return launches().size() == started + 1; })) << c.name;
        ++started;
        const pid_t child = m_launcher->child();
        const QStringList record = launches().value(child);
        EXPECT_EQ(record,
                  (QStringList{QStringLiteral("--ui"), QStringLiteral("--x"),
                               QString::fromLatin1(c.argument), QStringLiteral("--y"),
                               QStringLiteral("-2147483648"), QStringLiteral("stdout=/dev/null"),
                               QStringLiteral("session=own")}))
            << c.name;

        // Hammered while the window process runs: it is raised, never started again.
        for (int i = 0; i < 100; ++i) callItem(QStringLiteral("Activate"), {c.x, 0});
        EXPECT_EQ(launches().size(), started) << c.name;
        EXPECT_EQ(m_launcher->child(), child) << c.name;

        // Once it has exited it is reaped, and the next click starts a new one.
        endChild();
        EXPECT_FALSE(m_launcher->running()) << c.name;
        EXPECT_NE(::kill(child, 0), 0) << c.name;  // reaped, not a zombie
    }
}

TEST_F(AgentOnBus, ABurstOfActivateOpensOneWindowAndNothingMore) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    for (int i = 1; i <= 1000; ++i) callItem(QStringLiteral("Activate"), {i, 1});
    ASSERT_TRUE(pump([&] { return launches().size() == 1; }));
    EXPECT_EQ(launches().first().value(2), QStringLiteral("1"));  // the first click's place
    // Even with the window gone, the burst's later calls and one more open nothing.
    endChild();
    callItem(QStringLiteral("Activate"), {5, 1});
    EXPECT_FALSE(pump([&] { return m_launcher->running(); }, 200ms));
    // Once the interval has passed, a click opens the window again.
    m_clock.advance(AgentDelegate::kOpenInterval);
    callItem(QStringLiteral("Activate"), {7, 1});
    EXPECT_TRUE(pump([&] { return launches().size() == 2; }));
}

TEST_F(AgentOnBus, OversizedMenuCallsAreRefusedAndChangeNothing) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    const QString huge(1 << 20, QLatin1Char('x'));  // 1 Mi characters, 2 MiB on the heap
    const QStringList manyNames(1000, QStringLiteral("label"));
    QList<int> manyIds;
    for (int i = 0; i < 1000; ++i) manyIds << 1;
    struct Case {
        const char* name;
        const char* method;
        QVariantList arguments;
    };
    const Case cases[] = {
        {"long event id", "Event", {1, huge, QVariant::fromValue(QDBusVariant(0)), 0u}},
        {"long event data",
         "Event",
         {1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(huge)), 0u}},
        {"long property name", "GetProperty", {1, huge}},
        {"many property names", "GetLayout", {0, -1, manyNames}},
        {"long property names",
         "GetGroupProperties",
         {QVariant::fromValue(QList<int>{1}), QStringList{huge}}},
        {"many ids", "GetGroupProperties", {QVariant::fromValue(manyIds), QStringList{}}},
        {"many ids to show", "AboutToShowGroup", {QVariant::fromValue(manyIds)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDBusMessage reply = callMenu(QString::fromLatin1(c.method), c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("Argument too large"));
    }
    // The long "clicked" event did nothing; a plain one still works.
    EXPECT_EQ(m_quits, 0);
    m_clock.advance(AgentDelegate::kOpenInterval);
    const QDBusMessage plain =
        callMenu(QStringLiteral("Event"),
                 {1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(plain.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(pump([&] { return launches().size() == 1; }));
}

TEST_F(AgentOnBus, RegistersAgainWhenTheWatcherChangesHands) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());

    // The panel quits: Qt's tray icon stands in until another one comes.
    m_watcher.reset();
    ASSERT_TRUE(pump([&] { return m_item->usesTrayIcon(); }));
    EXPECT_FALSE(m_item->usesStatusNotifier());

    ASSERT_TRUE(startWatcher());
    ASSERT_TRUE(registered());
    ASSERT_EQ(m_watcher->registrations().size(), 1);
    EXPECT_EQ(m_watcher->registrations()[0].service, itemService());
    EXPECT_FALSE(m_item->usesTrayIcon());
}

TEST_F(AgentOnBus, RegistersAgainWhenTheWatcherDropsTheItem) {
    using Item = linux_backend::StatusNotifierItem;
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    const auto registrations = [&] { return m_watcher->registrations().size(); };

    // Another item dropped: none of ours.
    m_watcher->drop(QStringLiteral("org.kde.StatusNotifierItem-1-1"));
    m_watcher->drop(m_client->baseService() + QStringLiteral("/StatusNotifierItem"));
    pump([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(registrations(), 1);

    // Ours, by its bus name: registered again at once.
    m_watcher->drop(itemService());
    ASSERT_TRUE(pump([&] { return registrations() == 2; }));
    EXPECT_TRUE(registered());

    // Dropped again before it settled (by connection and path, as some hosts name it):
    // a pause first, which doubles while the drops go on.
    m_watcher->drop(m_agentBus->baseService() + QStringLiteral("/StatusNotifierItem"));
    ASSERT_TRUE(pump([&] { return m_later.holds(Item::kFirstPause); }));
    EXPECT_EQ(registrations(), 2);
    EXPECT_EQ(m_later.run(Item::kFirstPause), 1);
    ASSERT_TRUE(pump([&] { return registrations() == 3; }));
    m_watcher->drop(itemService());
    ASSERT_TRUE(pump([&] { return m_later.holds(2 * Item::kFirstPause); }));
    m_later.run(2 * Item::kFirstPause);
    ASSERT_TRUE(pump([&] { return registrations() == 4; }));

    // Held long enough: the next drop is answered at once again.
    ASSERT_TRUE(registered());
    m_later.run(Item::kSettled);
    m_watcher->drop(itemService());
    ASSERT_TRUE(pump([&] { return registrations() == 5; }));
    EXPECT_TRUE(registered());
}

TEST_F(AgentOnBus, StartsOnQtsTrayIconAndMovesToTheFirstWatcherThatAppears) {
    startAgent();
    ASSERT_TRUE(pump([&] { return m_item->usesTrayIcon(); }));
    EXPECT_FALSE(m_item->usesStatusNotifier());
    ASSERT_TRUE(startWatcher());
    ASSERT_TRUE(registered());
    EXPECT_FALSE(m_item->usesTrayIcon());
    EXPECT_EQ(m_watcher->registrations().size(), 1);
}

TEST_F(AgentOnBus, AWatcherThatRefusesFallsSilentOrTalksGarbageLeavesTheAgentRunning) {
    struct Case {
        const char* name;
        TestWatcher::Answer answer;
        bool registers;
    };
    const Case cases[] = {
        {.name = "refuses", .answer = TestWatcher::Answer::refuse, .registers = false},
        {.name = "garbage reply", .answer = TestWatcher::Answer::garbage, .registers = true},
        {.name = "silent, then gone", .answer = TestWatcher::Answer::silence, .registers = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_connectionNames.clear();
        QFile::remove(m_settingsPath);
        m_client = connect(QStringLiteral("client"));
        ASSERT_TRUE(startWatcher(c.answer));
        startAgent();
        ASSERT_TRUE(pump([&] { return m_watcher->registrations().size() == 1; }));
        if (c.answer == TestWatcher::Answer::silence) {
            // Goes away while the registration is still unanswered.
            m_watcher.reset();
            ASSERT_TRUE(pump([&] { return m_item->usesTrayIcon(); }));
        } else if (c.registers) {
            ASSERT_TRUE(registered());
        } else {
            ASSERT_TRUE(pump([&] { return m_item->usesTrayIcon(); }));
            EXPECT_FALSE(m_item->usesStatusNotifier());
        }
        // Still answering, still refreshing, still launching.
        setFree(2 * kGiB);
        m_ticker.tick();
        EXPECT_EQ(property(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral(" 2,0 GB"));
        m_clock.advance(AgentDelegate::kOpenInterval);
        callItem(QStringLiteral("Activate"), {10, 10});
        EXPECT_TRUE(pump([&] { return m_launcher->running(); }));
        endChild();
    }
    // A proper watcher after all that: the item goes to it.
    ASSERT_TRUE(startWatcher());
    EXPECT_TRUE(registered());
}

TEST_F(AgentOnBus, WithoutASessionBusTheAgentKeepsRunningOnQtsTrayIcon) {
    startAgent(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                             QStringLiteral("nobus-%1").arg(++s_connections)));
    EXPECT_FALSE(m_item->usesStatusNotifier());
    EXPECT_TRUE(m_item->usesTrayIcon());
    setFree(kGiB);
    m_ticker.tick();
    m_agent->openUI({100, std::nullopt});
    EXPECT_TRUE(pump([&] { return launches().size() == 1; }));
}

TEST_F(AgentOnBus, WhenItsSessionBusGoesAwayTheAgentEnds) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    EXPECT_EQ(m_quits, 0);
    m_bus.stop();  // the private dbus-daemon, by its pid
    EXPECT_TRUE(pump([&] { return m_quits == 1; }));
}

// The program itself: its session is over, so it ends with status 0 and says why.
TEST(AgentProgram, EndsWithStatusZeroWhenItsSessionBusGoesAway) {
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QTemporaryDir home;
    const std::string config = home.filePath(QStringLiteral("config")).toStdString();
    ChildProcess agent({"/usr/bin/env", "-u", "DISPLAY", "QT_QPA_PLATFORM=offscreen",
                        "DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString(),
                        "HOME=" + home.path().toStdString(), "XDG_CONFIG_HOME=" + config, "/bin/sh",
                        "-c", "exec \"$0\" 2>&1", BRISOLO_BINARY},
                       true);
    ASSERT_TRUE(agent.started());
    // Up once it has written its login item.
    const QString entry =
        home.filePath(QStringLiteral("config/autostart/org.brisolo.Brisolo.desktop"));
    ASSERT_TRUE(pump([&] { return QFile::exists(entry); }, 10s));
    bus.stop();
    std::string output;
    while (const auto line = agent.readLine(10s)) output += *line + "\n";
    EXPECT_TRUE(exitedWith(agent.waitExit(10s), 0)) << output;
    EXPECT_NE(output.find("Sitzungsbus verloren"), std::string::npos) << output;
}

TEST_F(AgentOnBus, AMeminfoThatCannotBeReadShowsTheNeutralFigure) {
    ASSERT_TRUE(startWatcher());
    linux_backend::LinuxKernelMemory unreadable({.meminfo = "/nonexistent/meminfo",
                                                 .blockDevices = "/nonexistent",
                                                 .pressure = "/nonexistent"});
    startAgent(std::nullopt, &unreadable);
    ASSERT_TRUE(registered());
    // Only the installed amount is known, and nothing counts as used.
    const QString label = property(QStringLiteral("XAyatanaLabel")).toString();
    EXPECT_TRUE(label.startsWith(QLatin1Char(' '))) << label.toStdString();
    EXPECT_TRUE(label.endsWith(QLatin1String(" GB")) || label.endsWith(QLatin1String(" MB")));
    m_ticker.tick();
    EXPECT_EQ(property(QStringLiteral("XAyatanaLabel")).toString(), label);
}

}  // namespace
}  // namespace brisolo::testing

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

// Windows of an older agent own no bus name: the first launch looks for them by process,
// and ends only those of this session (the private bus here), never another session's.
TEST_F(AgentOnBus, AWindowLeftWithoutABusNameIsEndedOnlyInItsOwnSession) {
    ASSERT_TRUE(startWatcher());
    startAgent();
    ASSERT_TRUE(registered());
    const auto leftover = [&](std::vector<std::string> environment) {
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u",
                                         "XDG_SESSION_ID"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(m_standin.toStdString());
        argv.push_back("--ui");
        return std::make_unique<ChildProcess>(argv);
    };
    const std::string here = "DBUS_SESSION_BUS_ADDRESS=" + m_bus.address().toStdString();
    auto ours = leftover({here, "XDG_SESSION_ID=7"});
    auto otherBus = leftover({"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus"});
    auto sameLoginOtherBus =
        leftover({"DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/elsewhere", "XDG_SESSION_ID=7"});
    auto noBusOtherLogin = leftover({"XDG_SESSION_ID=8"});
    auto nothingKnown = leftover({});
    // Started and past exec: each has written its record.
    ASSERT_TRUE(pump([&] { return launches().size() == 5; }));

    callItem(QStringLiteral("Activate"), {400, 12});
    ASSERT_TRUE(pump([&] { return launches().size() == 6; }));
    EXPECT_TRUE(killedBy(ours->waitExit(10s), SIGTERM));
    for (const auto* survivor : {&otherBus, &sameLoginOtherBus, &noBusOtherLogin, &nothingKnown})
        EXPECT_TRUE((*survivor)->alive());
    EXPECT_GT(m_launcher->child(), 0);
}

}  // namespace
}  // namespace brisolo::testing

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

// Without a click position (the menu's entry, or a host that sends (0, 0)), the window
// opens where the pointer is, asked of the X server; an XEmbed icon that no tray took has
// no place to give.
TEST_F(AgentOnBus, WithoutAClickPositionTheWindowOpensAtThePointer) {
    // A display of its own with a window manager, where xdotool can move the pointer.
    PrivateXServer x;
    if (::access("/usr/bin/xdotool", X_OK) != 0 || !x.start() || !x.startOpenbox())
        GTEST_SKIP() << "no Xvfb, openbox or xdotool";
    const QByteArray display = qgetenv("DISPLAY");
    ::setenv("DISPLAY", x.display().constData(), 1);
    ChildProcess move({"/usr/bin/xdotool", "mousemove", "333", "444"});
    ASSERT_TRUE(exitedWith(move.waitExit(10s), 0));
    startAgent();  // no watcher: the XEmbed icon, and no tray to take it
    ASSERT_TRUE(pump([&] { return m_item->usesTrayIcon(); }));
    const QStringList atPointer = {QStringLiteral("--ui"),       QStringLiteral("--x"),
                                   QStringLiteral("333"),        QStringLiteral("--y"),
                                   QStringLiteral("444"),        QStringLiteral("stdout=/dev/null"),
                                   QStringLiteral("session=own")};

    const QVariant noData = QVariant::fromValue(QDBusVariant(0));
    callMenu(QStringLiteral("Event"), {1, QStringLiteral("clicked"), noData, 0u});
    ASSERT_TRUE(pump([&] { return launches().size() == 1; }));
    EXPECT_EQ(launches().value(m_launcher->child()), atPointer);
    endChild();

    m_clock.advance(AgentDelegate::kOpenInterval);
    callItem(QStringLiteral("Activate"), {0, 0});
    ASSERT_TRUE(pump([&] { return launches().size() == 2; }));
    EXPECT_EQ(launches().value(m_launcher->child()), atPointer);
    ::setenv("DISPLAY", display.constData(), 1);
}

}  // namespace
}  // namespace brisolo::testing
