// The real program on the real desktop shell that scripts/desktop-host.sh started (named in
// BRISOLO_HOST): what a user sees in the panel, and what a click on the item does.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <thread>

#include "support/busmonitor.h"
#include "support/childprocess.h"
#include "support/panelshot.h"
#include "support/privatebus.h"
#include "support/privatexserver.h"
#include "support/proctree.h"

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

enum class Edge { top, bottom };

// What each host is known to do; the tests check that the item fits it.
struct Host {
    const char* name;
    Edge panel;
    QRect strip;          // the part of the panel where the tray items sit
    bool drawsLabel;      // the figure beside the chip; otherwise in the tooltip only
    bool doubleClick;     // a single click opens the menu, a double click activates
    bool dbusScreenshot;  // no X screen to take a picture of: the shell's own service
    bool themes;          // the panel's theme can be switched while it runs
    bool desktopClicks;   // a click on the empty desktop takes the focus from the window
    bool tray = true;     // a StatusNotifier host runs
};

const Host kHosts[] = {
    // GNOME's top bar is dark whatever the theme. Mutter leaves the focus where it is when
    // the empty desktop is clicked; on X11 the press itself is heard, under Wayland it
    // reaches no X client.
    {"gnome-x11", Edge::top, QRect(760, 0, 520, 32), true, true, false, false, true},
    {"gnome-wayland", Edge::top, QRect(760, 0, 520, 32), true, true, true, false, false},
    {"plasma-x11", Edge::bottom, QRect(860, 756, 420, 44), false, false, false, true, true},
    {"plasma-wayland", Edge::bottom, QRect(860, 756, 420, 44), false, false, false, true, true},
    // GNOME as it comes, without the AppIndicator extension: no tray of any kind.
    {"gnome-x11-bare", Edge::top, QRect(760, 0, 520, 32), true, true, false, false, false, false},
};

const Host* currentHost() {
    const QByteArray name = qgetenv("BRISOLO_HOST");
    for (const Host& host : kHosts)
        if (name == host.name) return &host;
    return nullptr;
}

QString env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// Runs a tool to its end; its standard output, or nothing when it failed.
std::optional<QString> run(std::vector<std::string> argv) {
    ChildProcess child(argv, true);
    if (!child.started()) return std::nullopt;
    QString out;
    while (const auto line = child.readLine(20s)) out += QString::fromStdString(*line) + '\n';
    if (!exitedWith(child.waitExit(20s), 0)) return std::nullopt;
    return out;
}

// xdotool on a display of our choice: the one the windows are on, or the outer one whose
// screen shows the nested compositor.
std::optional<QString> xdotool(const QString& display, const QStringList& args) {
    std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + display.toStdString(),
                                  "/usr/bin/xdotool"};
    for (const QString& a : args) argv.push_back(a.toStdString());
    return run(argv);
}

bool isWindowProcess(pid_t pid) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains("--ui");
}

// The virtual monitor's size that desktop-host.sh gives every host.
constexpr QSize kScreen(1280, 800);

// The user's pointer: xdotool on an X screen (also the outer one of a nested compositor);
// on GNOME's headless Wayland, Mutter's remote-desktop service, whose session lives as long
// as the connection that made it and moves only relative to where the pointer is.
class Pointer {
public:
    Pointer(const Host& host, QString screen) : m_screen(std::move(screen)) {
        if (!host.dbusScreenshot) return;
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("remote-desktop"));
        const QDBusMessage reply = m_bus->call(
            QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                           QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                           QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                           QStringLiteral("CreateSession")),
            QDBus::Block, 5000);
        m_session = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!m_session.isEmpty()) session(QStringLiteral("Start"), {});
    }
    ~Pointer() {
        if (!m_bus) return;
        if (!m_session.isEmpty()) session(QStringLiteral("Stop"), {});
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("remote-desktop"));
    }

    bool moveTo(QPoint at) {
        if (!m_bus)
            return xdotool(m_screen, {QStringLiteral("mousemove"), QString::number(at.x()),
                                      QString::number(at.y())})
                .has_value();
        // Into the bottom right corner first (the top left one opens the overview), then to
        // the point.
        return session(QStringLiteral("NotifyPointerMotionRelative"), {5000.0, 5000.0}) &&
               session(QStringLiteral("NotifyPointerMotionRelative"),
                       {double(at.x() - (kScreen.width() - 1)),
                        double(at.y() - (kScreen.height() - 1))});
    }

    bool click(QPoint at, int times = 1) {
        if (!moveTo(at)) return false;
        // One xdotool for both clicks of a double click: two programs started one after the
        // other may be too far apart on a loaded machine.
        if (!m_bus)
            return xdotool(m_screen, {QStringLiteral("click"), QStringLiteral("--repeat"),
                                      QString::number(times), QStringLiteral("--delay"),
                                      QStringLiteral("100"), QStringLiteral("1")})
                .has_value();
        for (int i = 0; i < times; ++i) {
            if (i > 0) std::this_thread::sleep_for(100ms);
            constexpr int kLeftButton = 0x110;  // BTN_LEFT
            if (!session(QStringLiteral("NotifyPointerButton"), {kLeftButton, true}) ||
                !session(QStringLiteral("NotifyPointerButton"), {kLeftButton, false}))
                return false;
        }
        return true;
    }

private:
    bool session(const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Mutter.RemoteDesktop"), m_session,
            QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method);
        call.setArguments(arguments);
        const QDBusMessage reply = m_bus->call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            std::printf("remote desktop: %s: %s\n", qPrintable(method),
                        qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QString m_screen;
    std::optional<QDBusConnection> m_bus;
    QString m_session;
};

class OnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        m_host = currentHost();
        ASSERT_NE(m_host, nullptr) << "run under scripts/desktop-host.sh";
        m_work = env("BRISOLO_HOST_TMP");
        m_shots = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(m_shots);
        m_bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(m_bus.isConnected());
        // The outer X screen shows a nested compositor; the windows live on DISPLAY.
        m_screen = env("BRISOLO_OUTER_DISPLAY");
        if (m_screen.isEmpty()) m_screen = env("DISPLAY");
        // One for all tests: GNOME shows an indicator while a remote-desktop session runs, and
        // the tray items move aside for it.
        if (!s_pointer) s_pointer = std::make_unique<Pointer>(*m_host, m_screen);
        m_pointer = s_pointer.get();
        // The pointer away from the tray: a hovered item is drawn otherwise.
        m_pointer->moveTo(QPoint(640, 300));
    }
    void TearDown() override {
        for (auto& agent : m_agents)
            if (agent->alive())
                for (const pid_t child : childrenOf(agent->pid()))
                    if (isWindowProcess(child)) ::kill(child, SIGKILL);
        m_agents.clear();
    }
    static void TearDownTestSuite() { s_pointer.reset(); }

    QString shotName(const QString& what) const {
        return QStringLiteral("%1-%2").arg(QString::fromLatin1(m_host->name), what);
    }

    // The whole screen now.
    QImage screenshot(const QString& what) {
        const QString path = m_shots + QLatin1Char('/') + shotName(what) + QStringLiteral(".png");
        QFile::remove(path);
        if (m_host->dbusScreenshot) {
            // GNOME hands its screen only to a caller that owns this name.
            QDBusConnection shooter = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                    QStringLiteral("screenshot"));
            shooter.registerService(QStringLiteral("org.gnome.Screenshot"));
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
            call << false << false << path;
            shooter.call(call, QDBus::Block, 20000);
            shooter.unregisterService(QStringLiteral("org.gnome.Screenshot"));
            QDBusConnection::disconnectFromBus(QStringLiteral("screenshot"));
        } else {
            run({"/usr/bin/env", "DISPLAY=" + m_screen.toStdString(), "/usr/bin/import", "-window",
                 "root", path.toStdString()});
        }
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    QStringList registeredItems() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher")
            << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
    }

    bool holdsItemOf(pid_t pid) {
        const QString service = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(pid);
        for (const QString& item : registeredItems())
            if (item.startsWith(service)) return true;
        return false;
    }

    // `withoutX`: as in a Wayland session without Xwayland.
    ChildProcess& startAgent(bool withoutX = false) {
        std::vector<std::string> argv{BRISOLO_BINARY};
        if (withoutX) argv = {"/usr/bin/env", "-u", "DISPLAY", "-u", "XAUTHORITY", BRISOLO_BINARY};
        m_agents.push_back(std::make_unique<ChildProcess>(argv));
        ChildProcess& agent = *m_agents.back();
        EXPECT_TRUE(agent.started());
        return agent;
    }

    // The chip in the panel, once the host has drawn it.
    std::pair<QImage, ChipSighting> waitForChip(const QString& what) {
        // Long: a shell on a loaded machine takes its time to draw a new item.
        const auto end = std::chrono::steady_clock::now() + 60s;
        ChipSighting last;
        for (;;) {
            QImage shot = screenshot(what);
            const ChipSighting chip = shot.isNull()
                                          ? ChipSighting{}
                                          : findChip(shot, m_host->strip, QStringLiteral(CHIP_SVG));
            // Twice alike: Plasma fades a new item in.
            const bool settled = chip.correlation > 0.85 && chip.box == last.box &&
                                 contrastRatio(chip.ink, last.ink) < 1.05;
            if (settled || std::chrono::steady_clock::now() > end) return {shot, chip};
            last = chip;
            std::this_thread::sleep_for(500ms);
        }
    }

    const Host* m_host = nullptr;
    QString m_work, m_shots, m_screen;
    QDBusConnection m_bus{QString()};
    std::vector<std::unique_ptr<ChildProcess>> m_agents;
    Pointer* m_pointer = nullptr;
    static inline std::unique_ptr<Pointer> s_pointer;
};

TEST_F(OnDesktop, TheChipStandsOutFromThePanelAndTheFigureReadsAsAGermanAmount) {
    if (!m_host->tray) GTEST_SKIP() << "no tray on this desktop";
    ChildProcess& agent = startAgent();
    ASSERT_TRUE(waitFor([&] { return holdsItemOf(agent.pid()); }, 20s));
    const auto [shot, chip] = waitForChip(QStringLiteral("panel"));
    ASSERT_FALSE(shot.isNull());
    RecordProperty("chip", QStringLiteral("%1,%2 %3px")
                               .arg(chip.box.x())
                               .arg(chip.box.y())
                               .arg(chip.box.width())
                               .toStdString());
    RecordProperty("contrast", QString::number(chip.contrast, 'f', 2).toStdString());
    std::printf(
        "[ %s ] chip at %d,%d size %d, correlation %.2f, ink #%06x on panel #%06x: "
        "contrast %.2f:1\n",
        m_host->name, chip.box.x(), chip.box.y(), chip.box.width(), chip.correlation,
        chip.ink & 0xffffff, chip.panel & 0xffffff, chip.contrast);
    ASSERT_GT(chip.correlation, 0.85) << "no chip in the panel";
    // WCAG's floor for symbols is 3:1; the panel's own text does far better, and so must we.
    EXPECT_GT(chip.contrast, 4.5);
    saveCrop(
        shot, chip.box.adjusted(-24, -8, 120, 8).intersected(shot.rect()),
        m_shots + QLatin1Char('/') + shotName(QStringLiteral("chip")) + QStringLiteral(".png"));

    if (m_host->drawsLabel) {
        const QRect label = labelRight(shot, chip.box, chip.panel);
        ASSERT_FALSE(label.isEmpty()) << "no figure beside the chip";
        const QString text = readText(shot, label, m_work, shotName(QStringLiteral("label")));
        std::printf("[ %s ] label read as \"%s\"\n", m_host->name, qPrintable(text));
        EXPECT_TRUE(isGermanAmount(text)) << text.toStdString();
        // The host recoloured the symbol to its text colour: chip and figure alike.
        const QRgb text_ink = [&] {
            QRgb brightest = chip.panel;
            for (int x = label.left(); x <= label.right(); ++x)
                for (int y = label.top(); y <= label.bottom(); ++y)
                    if (contrastRatio(shot.pixel(x, y), chip.panel) >
                        contrastRatio(brightest, chip.panel))
                        brightest = shot.pixel(x, y);
            return brightest;
        }();
        EXPECT_LT(contrastRatio(chip.ink, text_ink), 1.25)
            << std::hex << chip.ink << " vs " << text_ink;
    } else {
        // The figure in the tooltip: what appears near the item while the pointer rests on it.
        const QPoint at = chip.box.center();
        ASSERT_TRUE(m_pointer->moveTo(at));
        // The host's own delay before it shows a tooltip.
        std::this_thread::sleep_for(3s);
        const QImage hovered = screenshot(QStringLiteral("tooltip"));
        const QRect near = m_host->panel == Edge::bottom
                               ? QRect(at.x() - 300, m_host->strip.top() - 200, 600, 200)
                               : QRect(at.x() - 300, m_host->strip.bottom() + 1, 600, 200);
        const QRect tip = changedBox(shot, hovered, near);
        ASSERT_FALSE(tip.isEmpty()) << "no tooltip";
        const QString text =
            readText(hovered, tip, m_work, shotName(QStringLiteral("tooltip")), true);
        std::printf("[ %s ] tooltip read as \"%s\"\n", m_host->name, qPrintable(text));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d+,\\d GB frei")).match(text).hasMatch())
            << text.toStdString();
        saveCrop(
            hovered, tip,
            m_shots + QLatin1Char('/') + shotName(QStringLiteral("tip")) + QStringLiteral(".png"));
    }
}

TEST_F(OnDesktop, TheChipFollowsThePanelIntoADarkThemeWhileRunning) {
    if (!m_host->tray) GTEST_SKIP() << "no tray on this desktop";
    if (!m_host->themes) GTEST_SKIP() << "the panel has one colour";
    ChildProcess& agent = startAgent();
    ASSERT_TRUE(waitFor([&] { return holdsItemOf(agent.pid()); }, 20s));
    const auto [light, before] = waitForChip(QStringLiteral("theme-light"));
    ASSERT_GT(before.correlation, 0.85);
    // A dark panel over light applications, as Breeze Twilight has it: the application
    // palette stays light and says nothing about the panel.
    const auto apply = [](const char* theme) {
        return run({"/usr/bin/plasma-apply-desktoptheme", theme}).has_value();
    };
    ASSERT_TRUE(apply("breeze-dark"));
    ChipSighting after;
    QImage dark;
    waitFor(
        [&] {
            dark = screenshot(QStringLiteral("theme-dark"));
            after = findChip(dark, m_host->strip, QStringLiteral(CHIP_SVG));
            // The panel turns first, the symbol after it.
            return after.correlation > 0.85 && luminance(after.panel) < 0.2 && after.contrast > 4.5;
        },
        20s);
    apply("default");
    std::printf(
        "[ %s ] light panel #%06x: chip #%06x, %.2f:1; dark panel #%06x: chip #%06x, "
        "%.2f:1\n",
        m_host->name, before.panel & 0xffffff, before.ink & 0xffffff, before.contrast,
        after.panel & 0xffffff, after.ink & 0xffffff, after.contrast);
    ASSERT_LT(luminance(after.panel), 0.2) << "the panel did not turn dark";
    ASSERT_GT(after.correlation, 0.85);
    EXPECT_GT(before.contrast, 4.5);
    EXPECT_GT(after.contrast, 4.5);
    // Recoloured, not merely outlined: the symbol itself turned light.
    EXPECT_GT(luminance(after.ink), 0.5);
    saveCrop(dark, after.box.adjusted(-60, -12, 60, 12).intersected(dark.rect()),
             m_shots + QLatin1Char('/') + shotName(QStringLiteral("chip-dark")) +
                 QStringLiteral(".png"));
}

// The available area (without panels) of the display the windows are on.
QRect workArea(const QString& display) {
    const auto out = run({"/usr/bin/env", "DISPLAY=" + display.toStdString(), "/usr/bin/xprop",
                          "-root", "_NET_WORKAREA"});
    if (!out) return {};
    const QStringList numbers =
        out->section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (numbers.size() < 4) return {};
    return QRect(numbers[0].trimmed().toInt(), numbers[1].trimmed().toInt(),
                 numbers[2].trimmed().toInt(), numbers[3].trimmed().toInt());
}

// A visible top-level window: its X id and its frame's geometry.
struct ShownWindow {
    QString id;
    QRect frame;
};

// The visible top-level windows of `pid` on `display`.
QList<ShownWindow> windowsOf(const QString& display, pid_t pid) {
    QList<ShownWindow> found;
    const auto ids = xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(pid)});
    if (!ids) return found;
    for (const QString& id : ids->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto shell =
            xdotool(display, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        if (!shell) continue;
        QHash<QString, int> v;
        for (const QString& line : shell->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            v[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1).toInt();
        found << ShownWindow{id, QRect(v[QStringLiteral("X")], v[QStringLiteral("Y")],
                                       v[QStringLiteral("WIDTH")], v[QStringLiteral("HEIGHT")])};
    }
    return found;
}

// The window's _NET_WM_STATE, as xprop prints it.
QString windowState(const QString& display, const QString& id) {
    return run({"/usr/bin/env", "DISPLAY=" + display.toStdString(), "/usr/bin/xprop", "-id",
                id.toStdString(), "_NET_WM_STATE"})
        .value_or(QString());
}

TEST_F(OnDesktop, AClickOnTheItemOpensOneWindowAtThePanelsEdge) {
    if (!m_host->tray) GTEST_SKIP() << "no tray on this desktop";
    // The same user's agent in another session, from the same program: its own bus and
    // screen (sharing this one, its tray icon would sit in this session's panel).
    const QByteArray display = qgetenv("DISPLAY");
    PrivateXServer otherScreen;
    ASSERT_TRUE(otherScreen.start());
    qputenv("DISPLAY", display);
    PrivateBus otherBus;
    ASSERT_TRUE(otherBus.start());
    ChildProcess other({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "-u", "XAUTHORITY",
                        "DISPLAY=" + otherScreen.display().toStdString(),
                        "DBUS_SESSION_BUS_ADDRESS=" + otherBus.address().toStdString(),
                        "XDG_SESSION_TYPE=x11", BRISOLO_BINARY});
    QDBusConnection otherSession = QDBusConnection::connectToBus(
        QString::fromLatin1(otherBus.address()), QStringLiteral("other-session"));
    ASSERT_TRUE(waitFor(
        [&] {
            return otherSession.interface()->isServiceRegistered(
                QStringLiteral("org.brisolo.Brisolo"));
        },
        20s));
    ChildProcess& agent = startAgent();
    ASSERT_TRUE(waitFor([&] { return holdsItemOf(agent.pid()); }, 20s));
    const auto [shot, chip] = waitForChip(QStringLiteral("before-click"));
    ASSERT_GT(chip.correlation, 0.85) << "no chip in the panel";
    const QPoint at = chip.box.center();
    // GNOME's extension opens the menu on one click and activates on two.
    ASSERT_TRUE(m_pointer->click(at, m_host->doubleClick ? 2 : 1));

    const QString windows = env("DISPLAY");
    std::vector<pid_t> processes;
    QList<ShownWindow> shown;
    const auto windowShown = [&] {
        processes.clear();
        for (const pid_t child : childrenOf(agent.pid()))
            if (isWindowProcess(child)) processes.push_back(child);
        shown = processes.size() == 1 ? windowsOf(windows, processes[0]) : QList<ShownWindow>{};
        return !shown.isEmpty();
    };
    // Two clicks too far apart on a loaded machine are no double click: a user tries again,
    // once the menu that the first one opened is closed.
    if (m_host->doubleClick && !waitFor(windowShown, 10s)) {
        screenshot(QStringLiteral("missed-click"));
        m_pointer->click(QPoint(640, 400));
        ASSERT_TRUE(m_pointer->click(at, 2));
    }
    if (!waitFor(windowShown, 20s)) {
        screenshot(QStringLiteral("no-window"));
        FAIL() << "no window";
    }
    // Give a second window, or a second process, the time to show up.
    std::this_thread::sleep_for(1s);
    processes.clear();
    for (const pid_t child : childrenOf(agent.pid()))
        if (isWindowProcess(child)) processes.push_back(child);
    ASSERT_EQ(processes.size(), 1u);
    shown = windowsOf(windows, processes[0]);
    ASSERT_EQ(shown.size(), 1);
    const QRect window = shown[0].frame;
    const QRect area = workArea(windows);
    std::printf("[ %s ] click at %d,%d; window %d,%d %dx%d; available area %d,%d %dx%d\n",
                m_host->name, at.x(), at.y(), window.x(), window.y(), window.width(),
                window.height(), area.x(), area.y(), area.width(), area.height());
    ASSERT_FALSE(area.isEmpty());
    EXPECT_TRUE(area.contains(window)) << "not fully on screen";
    // At the panel's edge, a few pixels apart.
    if (m_host->panel == Edge::bottom) {
        EXPECT_GE(area.bottom() - window.bottom(), 0);
        EXPECT_LE(area.bottom() - window.bottom(), 12);
    } else {
        EXPECT_GE(window.top() - area.top(), 0);
        EXPECT_LE(window.top() - area.top(), 12);
    }
    // Near the click: over it, unless the screen's side pushed it aside.
    EXPECT_LE(window.left(), std::max(at.x(), area.right() - window.width()));
    EXPECT_GE(window.right(), std::min(at.x(), area.left() + window.width()));

    screenshot(QStringLiteral("window"));
    // Out of task bars, the dash and the window switcher.
    const QString state = windowState(windows, shown[0].id);
    std::printf("[ %s ] window state: %s", m_host->name, qPrintable(state));
    EXPECT_TRUE(state.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR"))) << state.toStdString();

    // A click on the empty desktop ends it, where the shell lets anybody know of it.
    ASSERT_TRUE(m_pointer->click(QPoint(200, 400)));
    const bool ended = waitFor([&] { return !isWindowProcess(processes[0]); }, 5s);
    std::printf("[ %s ] a click on the empty desktop %s the window\n", m_host->name,
                ended ? "ended" : "left");
    if (m_host->desktopClicks) {
        EXPECT_TRUE(ended) << "the window stayed open";
    }

    // The other session's agent was left alone, and still holds its session.
    EXPECT_TRUE(other.alive());
    EXPECT_TRUE(
        otherSession.interface()->isServiceRegistered(QStringLiteral("org.brisolo.Brisolo")));
    for (const pid_t child : childrenOf(other.pid())) EXPECT_FALSE(isWindowProcess(child));
    QDBusConnection::disconnectFromBus(QStringLiteral("other-session"));
}

TEST_F(OnDesktop, WithoutATrayTheUserIsToldWhatToInstall) {
    if (m_host->tray) GTEST_SKIP() << "a tray shows the item";
    // The notice as it travels on the session bus decides: the agent's call and the answer
    // with the shell's id for it. GNOME 43 hands it on: a service of its own owns the
    // notification name and asks the shell. A busy shell may draw its banner late, so what
    // the screen shows is only read.
    BusMonitor monitor({
        "type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
        "type='method_return',sender='org.freedesktop.Notifications'",
        "type='method_return',sender='org.gnome.Shell'",
        "type='error'",
    });
    ASSERT_TRUE(monitor.started()) << "dbus-monitor did not become a monitor";
    ChildProcess& agent = startAgent();
    std::vector<BusMonitor::Message> seen;
    const auto answerTo = [&](const BusMonitor::Message& call) -> const BusMonitor::Message* {
        for (const BusMonitor::Message& m : seen)
            if (m.kind != "method call" && m.replySerial == call.serial &&
                m.destination == call.sender)
                return &m;
        return nullptr;
    };
    std::optional<BusMonitor::Message> notice;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!(notice && answerTo(*notice)) && std::chrono::steady_clock::now() < end) {
        auto message = monitor.next(std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now()));
        if (!message) break;
        if (!notice && message->kind == "method call" &&
            m_bus.interface()->servicePid(QString::fromStdString(message->sender)).value() ==
                uint(agent.pid()))
            notice = message;
        seen.push_back(std::move(*message));
    }
    ASSERT_TRUE(notice) << "the agent asked for no notification";
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    EXPECT_EQ(notice->string(3), "Brisolo läuft, aber das Panel zeigt es nicht");
    const std::string body = notice->string(4).value_or("");
    EXPECT_NE(body.find("gnome-shell-extension-appindicator"), std::string::npos) << body;
    EXPECT_NE(body.find("„Erweiterungen“"), std::string::npos) << body;
    const BusMonitor::Message* answer = answerTo(*notice);
    ASSERT_TRUE(answer) << "nobody answered the notification";
    ASSERT_EQ(answer->kind, "method return") << answer->errorName;
    const unsigned id = answer->uint32(0).value_or(0);
    EXPECT_GT(id, 0u) << "no notification id";
    // The shell's own answer: to the agent itself, or to the service that handed it on.
    const std::string shell =
        m_bus.interface()->serviceOwner(QStringLiteral("org.gnome.Shell")).value().toStdString();
    const BusMonitor::Message* fromShell = answer->sender == shell ? answer : nullptr;
    for (const BusMonitor::Message& m : seen)
        if (!fromShell && m.kind == "method call" && m.sender == answer->sender &&
            (m.destination == "org.gnome.Shell" || m.destination == shell) &&
            m.string(3) == notice->string(3))
            if (const BusMonitor::Message* a = answerTo(m); a && a->sender == shell) fromShell = a;
    ASSERT_TRUE(fromShell) << "GNOME Shell (" << shell << ") did not answer; " << answer->sender
                           << " did";
    EXPECT_EQ(fromShell->uint32(0), id) << "the shell gave another id";

    // The shell's banner near the top: its own notices first, then ours (read in English,
    // so "läuft" may come back as "lauft"). GNOME keeps a banner up while the user is idle,
    // so the pointer moves on as a user's would.
    QString text;
    const auto toldIn = [&](const QString& what, const QRect& area) {
        const QImage shot = screenshot(what);
        text = readText(shot, area, m_work, shotName(what), true);
        // GNOME cuts the body short, before the extension's name.
        return text.contains(QLatin1String("Brisolo")) &&
               text.contains(QLatin1String("GNOME zeigt Statussymbole"));
    };
    const auto answered = std::chrono::steady_clock::now();
    const char* where = "in the banner";
    m_pointer->moveTo(QPoint(660, 320));
    bool read =
        waitFor([&] { return toldIn(QStringLiteral("no-tray"), QRect(320, 32, 640, 100)); }, 25s);
    // A banner missed on a busy machine stays in the message list under the clock.
    if (!read && m_pointer->click(QPoint(640, 15))) {
        where = "in the message list";
        read = waitFor([&] { return toldIn(QStringLiteral("messages"), QRect(200, 40, 880, 500)); },
                       10s);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count();
    RecordProperty("notice read on screen", read ? where : "no");
    const std::string via = answer->sender == shell ? "" : ", handed on by " + answer->sender;
    std::printf("[ %s ] notice %u from GNOME Shell (%s%s); %s %s after %.1f s: \"%s\"\n",
                m_host->name, id, shell.c_str(), via.c_str(), read ? "read" : "not read", where,
                seconds, qPrintable(text));
    EXPECT_TRUE(agent.alive());
}

// Without Xwayland the window is a Wayland client: the compositor places it and decides
// about task bars. What each one does is written down, one window is required.
TEST_F(OnDesktop, WithoutXwaylandTheCompositorPlacesTheOneWindow) {
    if (!m_host->tray) GTEST_SKIP() << "no tray on this desktop";
    if (!env("WAYLAND_DISPLAY").size()) GTEST_SKIP() << "an X11 session";
    ChildProcess& agent = startAgent(true);
    ASSERT_TRUE(waitFor([&] { return holdsItemOf(agent.pid()); }, 20s));
    const auto [before, chip] = waitForChip(QStringLiteral("native-before"));
    ASSERT_GT(chip.correlation, 0.85) << "no chip in the panel";
    std::vector<pid_t> processes;
    const auto windowProcesses = [&] {
        processes.clear();
        for (const pid_t child : childrenOf(agent.pid()))
            if (isWindowProcess(child)) processes.push_back(child);
        return processes.size();
    };
    ASSERT_TRUE(m_pointer->click(chip.box.center(), m_host->doubleClick ? 2 : 1));
    if (m_host->doubleClick && !waitFor([&] { return windowProcesses() > 0; }, 10s)) {
        m_pointer->click(QPoint(640, 400));
        ASSERT_TRUE(m_pointer->click(chip.box.center(), 2));
    }
    ASSERT_TRUE(waitFor([&] { return windowProcesses() > 0; }, 20s)) << "no window process";
    // Time to draw, and for a second one to turn up.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(windowProcesses(), 1u);
    const QImage open = screenshot(QStringLiteral("native-window"));
    const QRect screen = open.rect();
    const QRect panel = m_host->panel == Edge::bottom
                            ? QRect(0, m_host->strip.top(), screen.width(), m_host->strip.height())
                            : QRect(0, 0, screen.width(), m_host->strip.bottom() + 1);
    const QRect above = m_host->panel == Edge::bottom ? QRect(0, 0, screen.width(), panel.top())
                                                      : QRect(0, panel.bottom() + 1, screen.width(),
                                                              screen.height() - panel.height());
    const QRect window = changedBox(before, open, above);
    const QRect tasks =
        m_host->panel == Edge::bottom
            ? changedBox(before, open, QRect(0, panel.top(), m_host->strip.left(), panel.height()))
            : QRect();
    std::printf(
        "[ %s ] without Xwayland: click at %d,%d; window drawn at %d,%d %dx%d; "
        "task manager %s\n",
        m_host->name, chip.box.center().x(), chip.box.center().y(), window.x(), window.y(),
        window.width(), window.height(),
        m_host->panel == Edge::bottom ? (tasks.isEmpty() ? "unchanged" : "changed")
                                      : "not in view");
    EXPECT_FALSE(window.isEmpty()) << "nothing drawn";
    ASSERT_TRUE(m_pointer->click(QPoint(200, 400)));
    const bool ended = waitFor([&] { return windowProcesses() == 0; }, 5s);
    std::printf("[ %s ] without Xwayland: a click on the empty desktop %s the window\n",
                m_host->name, ended ? "ended" : "left");
}

TEST_F(OnDesktop, ASecondAgentInTheSessionLeavesOneItem) {
    if (!m_host->tray) GTEST_SKIP() << "no tray on this desktop";
    ChildProcess& first = startAgent();
    ASSERT_TRUE(waitFor([&] { return holdsItemOf(first.pid()); }, 20s));
    ChildProcess& second = startAgent();
    EXPECT_TRUE(exitedWith(second.waitExit(20s), 0));
    // Time for a stray registration to reach the watcher.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(first.alive());
    EXPECT_TRUE(holdsItemOf(first.pid()));
    EXPECT_FALSE(holdsItemOf(second.pid()));
    int ours = 0;
    for (const QString& item : registeredItems())
        ours +=
            item.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(first.pid())) ||
            item.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(second.pid()));
    EXPECT_EQ(ours, 1) << registeredItems().join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace brisolo::testing

int main(int argc, char** argv) {
    // The test draws nothing itself; it reads screenshots and renders the symbol to compare.
    // Offscreen by argument, not by the environment that the agents it starts inherit.
    std::vector<char*> args(argv, argv + argc);
    char platform[] = "-platform", offscreen[] = "offscreen";
    args.insert(args.begin() + 1, {platform, offscreen});
    int count = int(args.size());
    QGuiApplication app(count, args.data());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
