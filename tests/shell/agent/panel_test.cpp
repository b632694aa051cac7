// The real agent, as a user starts it, in real panels under a private X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <climits>
#include <memory>
#include <string>

#include "support/childprocess.h"
#include "support/panelshot.h"
#include "support/privatebus.h"
#include "support/privatexserver.h"
#include "support/proctree.h"

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

// The agent's children that are window processes (zombies among them).
std::vector<pid_t> windowChildren(pid_t agent) {
    std::vector<pid_t> found;
    for (const pid_t child : childrenOf(agent)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child));
        QFile status(QStringLiteral("/proc/%1/status").arg(child));
        const bool window = cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--ui");
        // A zombie's command line reads empty: its name tells.
        const bool zombie =
            status.open(QIODevice::ReadOnly) && status.readAll().contains("State:\tZ");
        if (window || zombie) found.push_back(child);
    }
    return found;
}

class RealTray : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        // The agent writes its settings and autostart entry here, and xfconfd (started by
        // the bus) reads the panel's configuration from here.
        m_config = m_tmp.filePath(QStringLiteral("config"));
        ::setenv("XDG_CONFIG_HOME", m_config.toLocal8Bit().constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", m_tmp.path().toLocal8Bit().constData(), 1);
        ::chmod(m_tmp.path().toLocal8Bit().constData(), 0700);
        ASSERT_TRUE(m_x.start());
        ASSERT_TRUE(m_bus.start());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().constData(), 1);
        ::unsetenv("QT_QPA_PLATFORM");
        m_screenshots = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(m_screenshots);
    }
    void TearDown() override {
        m_agent.reset();
        // A panel killed outright leaves its plugin processes behind; asked to end, it ends
        // them itself.
        if (m_host) m_host->terminate();
        m_host.reset();
        m_bus.stop();
    }

    void start(std::unique_ptr<ChildProcess>& slot, std::vector<std::string> argv) {
        slot = std::make_unique<ChildProcess>(argv);
        ASSERT_TRUE(slot->started()) << argv[0];
    }

    QImage screenshot(const QString& name) {
        const QString path = m_screenshots + QLatin1Char('/') + name;
        ChildProcess import({"/usr/bin/import", "-window", "root", path.toStdString()});
        if (!exitedWith(import.waitExit(20s), 0)) return {};
        return QImage(path);
    }

    // Takes screenshots until the chip shows in `area`, for at most 20 seconds.
    std::pair<QImage, ChipSighting> waitForChip(const QString& name, const QRect& area) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            QImage shot = screenshot(name);
            const ChipSighting match =
                shot.isNull() ? ChipSighting{} : findChip(shot, area, QStringLiteral(CHIP_SVG));
            if (match.correlation > 0.85 || std::chrono::steady_clock::now() > end)
                return {shot, match};
            std::this_thread::sleep_for(300ms);
        }
    }

    QTemporaryDir m_tmp;
    QString m_config, m_screenshots;
    PrivateXServer m_x;
    PrivateBus m_bus;
    std::unique_ptr<ChildProcess> m_host, m_agent;
};

// xfce4-panel 4.18 hosts the item through xfce4-sntray-plugin, which draws the figure as a
// label beside the chip and opens the menu on a click. 4.20's own status tray draws the
// chip alone, shows the figure in its tooltip and activates the item on a click.
TEST_F(RealTray, XfcePanelShowsTheChipAndTheFigure) {
    const bool labels =
        QFile::exists(QStringLiteral("/usr/share/xfce4/panel/plugins/sntray.desktop"));
    ChildProcess config({"/bin/bash", XFCE_PANEL_CONFIG, m_config.toStdString()});
    ASSERT_TRUE(exitedWith(config.waitExit(10s), 0));
    start(m_host, {"/usr/bin/xfce4-panel", "--disable-wm-check"});
    start(m_agent, {BRISOLO_BINARY});
    const auto [shot, chip] = waitForChip(QStringLiteral("xfce4-panel.png"), QRect(0, 0, 400, 30));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(chip.correlation, 0.85) << "best match at " << chip.box.x() << "," << chip.box.y();
    EXPECT_GT(chip.contrast, 4.5);
    if (labels) {
        // The figure beside it, " 12,3 GB", as a user reads it.
        const QRect label = labelRight(shot, chip.box, chip.panel);
        ASSERT_FALSE(label.isEmpty()) << "no figure beside the chip";
        const QString text = readText(shot, label, m_tmp.path(), QStringLiteral("label"));
        std::printf("[ xfce4-panel ] chip #%06x on #%06x: %.2f:1; label read as \"%s\"\n",
                    chip.ink & 0xffffff, chip.panel & 0xffffff, chip.contrast, qPrintable(text));
        EXPECT_TRUE(isGermanAmount(text)) << text.toStdString();
    } else {
        // The pointer on the chip brings up the tooltip below the panel: "Brisolo" and
        // "12,3 GB frei von 15,5 GB", light text on the black screen, as a user reads it.
        const QPoint middle = chip.box.center();
        ChildProcess move({"/usr/bin/xdotool", "mousemove", std::to_string(middle.x()),
                           std::to_string(middle.y())});
        ASSERT_TRUE(exitedWith(move.waitExit(10s), 0));
        QImage tip;
        QRect box;
        EXPECT_TRUE(waitFor(
            [&] {
                tip = screenshot(QStringLiteral("xfce4-panel-tooltip.png"));
                if (tip.isNull()) return false;
                box = changedBox(shot, tip, QRect(0, 31, 400, 150));
                return box.width() > 80;
            },
            20s))
            << "no tooltip below the chip";
        const QString text = readText(tip, box, m_tmp.path(), QStringLiteral("tooltip"), true);
        std::printf("[ xfce4-panel ] chip #%06x on #%06x: %.2f:1; tooltip read as \"%s\"\n",
                    chip.ink & 0xffffff, chip.panel & 0xffffff, chip.contrast, qPrintable(text));
        static const QRegularExpression figure(QStringLiteral("\\d ?[GM]B frei von \\d"));
        EXPECT_TRUE(figure.match(text).hasMatch()) << text.toStdString();

        // A click activates the item: the agent starts the window process, its child.
        ChildProcess click({"/usr/bin/xdotool", "click", "1"});
        ASSERT_TRUE(exitedWith(click.waitExit(10s), 0));
        const auto windowProcesses = [&] { return windowChildren(m_agent->pid()); };
        EXPECT_TRUE(waitFor([&] { return !windowProcesses().empty(); }, 10s))
            << "a click did not open the window";
        for (const pid_t child : windowProcesses()) ::kill(child, SIGKILL);
    }
    EXPECT_TRUE(m_agent->alive());

    // Hosted by a panel, the agent stays on Qt Core and Qt D-Bus: no GUI library, neither
    // of the other programs.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_agent->pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6DBus")) << "not a Qt program?";
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6Quick", "libQt6Qml",
                                "brisolo-window", "brisolo-tray"})
        EXPECT_FALSE(mapped.contains(library)) << library;
}

TEST_F(RealTray, WithoutAWatcherTheChipGoesIntoAnXEmbedTray) {
    start(m_host, {"/usr/bin/trayer", "--edge", "top", "--align", "left", "--widthtype", "request",
                   "--height", "28", "--transparent", "false", "--tint", "0xeeeeee",
                   "--SetDockType", "true"});
    start(m_agent, {BRISOLO_BINARY});
    const auto [shot, chip] = waitForChip(QStringLiteral("trayer.png"), QRect(0, 0, 200, 30));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(chip.correlation, 0.85) << "best match at " << chip.box.x() << "," << chip.box.y();
    std::printf("[ trayer ] chip ink #%06x on #%06x: %.2f:1\n", chip.ink & 0xffffff,
                chip.panel & 0xffffff, chip.contrast);
    EXPECT_GT(chip.contrast, 4.5);
    EXPECT_TRUE(m_agent->alive());
    // The same process, moved onto the tray icon's program with Qt Widgets.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_agent->pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains("/brisolo-tray\n"));
}

// The process name ps and top show for `pid`.
QByteArray processName(pid_t pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// Whether `pid` maps a file whose name holds `name`.
bool maps(pid_t pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/maps").arg(pid));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(name);
}

TEST_F(RealTray, StartedBeforeThePanelItMovesIntoItAndLeavesTheGuiLibrariesBehind) {
    // At login the agent may start before the panel: the tray icon's module stands in.
    start(m_agent, {BRISOLO_BINARY});
    ASSERT_TRUE(waitFor([&] { return maps(m_agent->pid(), "/brisolo-tray\n"); }));
    // Replaced through /proc/self/exe, yet still named as it was started.
    EXPECT_TRUE(waitFor([&] { return processName(m_agent->pid()) == "brisolo"; }))
        << processName(m_agent->pid()).constData();
    // A window opened before the move, as a second start of Brisolo opens it.
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(m_bus.address()),
                                                        QStringLiteral("late-panel"));
    ASSERT_TRUE(waitFor([&] {
        return bus.interface()->isServiceRegistered(QStringLiteral("org.brisolo.Brisolo")).value();
    }));
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QStringLiteral("org.brisolo.Brisolo"), QStringLiteral("/org/brisolo/Brisolo"),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    bus.call(activate);
    ASSERT_TRUE(waitFor([&] {
        return bus.interface()
            ->isServiceRegistered(QStringLiteral("org.brisolo.Brisolo.Window"))
            .value();
    }));
    const std::vector<pid_t> windows = windowChildren(m_agent->pid());
    ASSERT_EQ(windows.size(), 1u);
    ChildProcess config({"/bin/bash", XFCE_PANEL_CONFIG, m_config.toStdString()});
    ASSERT_TRUE(exitedWith(config.waitExit(10s), 0));
    start(m_host, {"/usr/bin/xfce4-panel", "--disable-wm-check"});
    const auto [shot, chip] = waitForChip(QStringLiteral("late-panel.png"), QRect(0, 0, 400, 30));
    EXPECT_GT(chip.correlation, 0.85) << "best match at " << chip.box.x() << "," << chip.box.y();
    // The same process, on Qt Core and Qt D-Bus again.
    EXPECT_TRUE(waitFor([&] {
        return m_agent->alive() && !maps(m_agent->pid(), "libQt6Gui") &&
               maps(m_agent->pid(), "libQt6DBus");
    }));

    EXPECT_EQ(processName(m_agent->pid()), QByteArray("brisolo"));
    // The window still belongs to the agent, which reaps it when it ends.
    EXPECT_EQ(windowChildren(m_agent->pid()), windows);
    bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.brisolo.Brisolo.Window"), QStringLiteral("/org/brisolo/Brisolo/Window"),
        QStringLiteral("org.brisolo.Brisolo.Window"), QStringLiteral("Quit")));
    EXPECT_TRUE(waitFor([&] { return windowChildren(m_agent->pid()).empty(); }))
        << "the window is left as a zombie";
    QDBusConnection::disconnectFromBus(QStringLiteral("late-panel"));
}

}  // namespace
}  // namespace brisolo::testing

int main(int argc, char** argv) {
    // The test itself draws nothing on screen; it only renders the symbol to compare.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
