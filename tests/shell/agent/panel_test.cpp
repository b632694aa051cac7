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
#include <QTemporaryDir>
#include <climits>
#include <memory>
#include <string>

#include "platform/linux/tray/chipicon.h"
#include "support/childprocess.h"
#include "support/privatebus.h"
#include "support/privatexserver.h"

namespace brisolo::testing {
namespace {

using namespace std::chrono_literals;

// Where the symbol was found and how well it matched (mean difference per channel, 0-255).
struct Match {
    QPoint at;
    int size = 0;
    double difference = 1e9;
};

// Looks for the chip in the strip `area` of `shot`, at the sizes a tray may draw it,
// blended onto the strip's own background.
Match findChip(const QImage& shot, const QRect& area, const QColor& colour) {
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    // The panel's colour: the commonest in the strip that stands out from the symbol's. A
    // strip without one (the bare screen before the panel has drawn) has no match.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QRgb p = image.pixel(x, y); std::abs(qGray(p) - qGray(colour.rgb())) > 100)
                ++counts[p];
    Match best;
    if (counts.isEmpty()) return best;
    QRgb commonest = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(commonest)) commonest = it.key();
    const QColor background = QColor::fromRgb(commonest);
    const linux_backend::SniPixmaps sources = linux_backend::chipPixmaps(colour);
    for (const linux_backend::SniPixmap& source : sources) {
        QImage chip(source.width, source.height, QImage::Format_ARGB32);
        for (int i = 0; i < source.width * source.height; ++i) {
            const auto* p = reinterpret_cast<const uchar*>(source.bytes.constData()) + i * 4;
            chip.setPixel(i % source.width, i / source.width, qRgba(p[1], p[2], p[3], p[0]));
        }
        for (const int size : {16, 20, 22, 24, 26, 28}) {
            QImage blended(size, size, QImage::Format_RGB32);
            blended.fill(background);
            QPainter(&blended).drawImage(
                QRect(0, 0, size, size),
                chip.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            for (int y = area.top(); y + size <= area.bottom() + 1; ++y)
                for (int x = area.left(); x + size <= area.right() + 1; ++x) {
                    double sum = 0;
                    for (int j = 0; j < size && sum < best.difference * size * size * 3; ++j) {
                        const auto* a =
                            reinterpret_cast<const QRgb*>(image.constScanLine(y + j)) + x;
                        const auto* b = reinterpret_cast<const QRgb*>(blended.constScanLine(j));
                        for (int i = 0; i < size; ++i)
                            sum += std::abs(qRed(a[i]) - qRed(b[i])) +
                                   std::abs(qGreen(a[i]) - qGreen(b[i])) +
                                   std::abs(qBlue(a[i]) - qBlue(b[i]));
                    }
                    const double difference = sum / (size * size * 3);
                    if (difference < best.difference) best = {QPoint(x, y), size, difference};
                }
        }
    }
    return best;
}

// Columns of the strip that hold ink, dark (a label on the panel) or light (a tooltip's
// text on its dark ground): glyphs.
int inkedColumns(const QImage& shot, const QRect& strip, bool light = false) {
    int columns = 0;
    for (int x = strip.left(); x <= strip.right(); ++x)
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            if (const int gray = qGray(shot.pixel(x, y)); light ? gray > 160 : gray < 110) {
                ++columns;
                break;
            }
    return columns;
}

// The children of `parent` now, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent) found.push_back(pid);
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
    std::pair<QImage, Match> waitForChip(const QString& name, const QRect& area) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            QImage shot = screenshot(name);
            const Match match = shot.isNull() ? Match{} : findChip(shot, area, Qt::black);
            if (match.difference < 20 || std::chrono::steady_clock::now() > end)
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
    EXPECT_LT(chip.difference, 20) << "best match at " << chip.at.x() << "," << chip.at.y();
    if (labels) {
        // The figure beside it, " 12,3 GB": a good many columns of glyphs.
        EXPECT_GT(inkedColumns(shot, QRect(chip.at.x() + chip.size, 2, 90, 26)), 25);
    } else {
        // The pointer on the chip brings up the tooltip below the panel: "Brisolo" and
        // "12,3 GB frei von 15,5 GB", two lines of light text on the black screen.
        const QPoint middle = chip.at + QPoint(chip.size / 2, chip.size / 2);
        ChildProcess move({"/usr/bin/xdotool", "mousemove", std::to_string(middle.x()),
                           std::to_string(middle.y())});
        ASSERT_TRUE(exitedWith(move.waitExit(10s), 0));
        QImage tip;
        EXPECT_TRUE(waitFor(
            [&] {
                tip = screenshot(QStringLiteral("xfce4-panel-tooltip.png"));
                return !tip.isNull() && inkedColumns(tip, QRect(0, 32, 400, 90), true) > 80;
            },
            20s))
            << "no tooltip with the figure below the chip";

        // A click activates the item: the agent starts the window process, its child.
        ChildProcess click({"/usr/bin/xdotool", "click", "1"});
        ASSERT_TRUE(exitedWith(click.waitExit(10s), 0));
        const auto windowProcesses = [&] {
            std::vector<pid_t> found;
            for (const pid_t child : childrenOf(m_agent->pid())) {
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child));
                if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--ui"))
                    found.push_back(child);
            }
            return found;
        };
        EXPECT_TRUE(waitFor([&] { return !windowProcesses().empty(); }, 10s))
            << "a click did not open the window";
        for (const pid_t child : windowProcesses()) ::kill(child, SIGKILL);
    }
    EXPECT_TRUE(m_agent->alive());

    // The agent stays light: neither Qt Quick nor QML is mapped into it.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_agent->pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6Gui")) << "not a Qt program?";
    for (const char* library : {"libQt6Quick", "libQt6Qml", "brisolo-window"})
        EXPECT_FALSE(mapped.contains(library)) << library;
}

TEST_F(RealTray, WithoutAWatcherTheChipGoesIntoAnXEmbedTray) {
    start(m_host, {"/usr/bin/trayer", "--edge", "top", "--align", "left", "--widthtype", "request",
                   "--height", "28", "--transparent", "false", "--tint", "0xeeeeee",
                   "--SetDockType", "true"});
    start(m_agent, {BRISOLO_BINARY});
    const auto [shot, chip] = waitForChip(QStringLiteral("trayer.png"), QRect(0, 0, 200, 30));
    ASSERT_FALSE(shot.isNull());
    EXPECT_LT(chip.difference, 20) << "best match at " << chip.at.x() << "," << chip.at.y();
    EXPECT_TRUE(m_agent->alive());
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
