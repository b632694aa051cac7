#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/linuxprocesscontrol.h"
#include "platform/linux/linuxprocessinfo.h"
#include "platform/linux/linuxwindowlauncher.h"
#include "platform/linux/tray/panelstatusitem.h"
#include "platform/linux/x11appcontrol.h"
#include "platform/linux/xdgautostart.h"
#include "shell/agentdelegate.h"
#include "support/fakes.h"
#include "support/privatebus.h"
#include "testwatcher.h"

namespace brisolo::testing {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Ticks only when the test says so.
class ManualTicker : public Ticker {
public:
    std::chrono::milliseconds interval{0};
    std::function<void()> tick;
    void start(std::chrono::milliseconds i, std::function<void()> t) override {
        interval = i;
        tick = std::move(t);
    }
};

// Holds what the agent defers until the test runs it: time passes only when it says so.
struct HeldCallbacks {
    struct Held {
        std::chrono::milliseconds delay;
        std::function<void()> callback;
    };
    std::vector<Held> held;

    linux_backend::Deferral deferral() {
        return [this](std::chrono::milliseconds delay, std::function<void()> callback) {
            held.push_back({delay, std::move(callback)});
        };
    }
    // Runs, and forgets, every callback held for exactly `delay`; how many ran.
    int run(std::chrono::milliseconds delay) {
        std::vector<Held> due;
        for (auto it = held.begin(); it != held.end();)
            if (it->delay == delay) {
                due.push_back(std::move(*it));
                it = held.erase(it);
            } else {
                ++it;
            }
        for (Held& h : due) h.callback();
        return static_cast<int>(due.size());
    }
    bool holds(std::chrono::milliseconds delay) const {
        return std::any_of(held.begin(), held.end(),
                           [&](const Held& h) { return h.delay == delay; });
    }
};

// Runs the event loop until `condition` holds; false after `timeout`.
inline bool pump(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Messages Qt logs, for the one line the agent writes.
class LogCapture {
public:
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// The real agent with the real panel item, login item and window launcher on a private
// session bus, with our own watcher. The memory figures are the test's; the "window
// process" is a stand-in that writes down its arguments.
class AgentOnBus : public ::testing::Test {
protected:
    static inline int s_connections = 0;

    void SetUp() override {
        ASSERT_TRUE(m_bus.start());
        ASSERT_TRUE(m_records.isValid() && m_home.isValid());
        ::setenv("STANDIN_DIR", m_records.path().toLocal8Bit().constData(), 1);
        m_kernel.physical = 16 * kGiB;
        setFree(34 * kGiB / 10);
        m_configHome = m_home.filePath(QStringLiteral("config"));
        m_settingsPath = m_home.filePath(QStringLiteral("brisolo.ini"));
        m_client = connect(QStringLiteral("client"));
        // A copy of its own: a launch ends every other running copy of the same executable,
        // and tests running side by side must not end each other's.
        m_standin = m_home.filePath(QStringLiteral("windowstandin"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WINDOW_STANDIN), m_standin));
        QFile(m_standin).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override {
        m_agent.reset();
        m_item.reset();
        if (m_launcher) endChild();
        m_launcher.reset();
        m_watcher.reset();
        for (const QString& name : m_connectionNames) QDBusConnection::disconnectFromBus(name);
    }

    QDBusConnection connect(const QString& role) {
        const QString name = QStringLiteral("%1-%2").arg(role).arg(++s_connections);
        m_connectionNames << name;
        return QDBusConnection::connectToBus(QString::fromLatin1(m_bus.address()), name);
    }

    void setFree(uint64_t free) {
        m_kernel.reading.memory = MemoryCategories{.wired = m_kernel.physical - free};
    }

    bool startWatcher(TestWatcher::Answer answer = TestWatcher::Answer::accept) {
        m_watcher = std::make_unique<TestWatcher>(
            m_bus.address(), QStringLiteral("watcher-%1").arg(++s_connections), answer);
        m_connectionNames << QStringLiteral("watcher-%1").arg(s_connections);
        return m_watcher->claim();
    }

    // Builds the agent as the program does and lets it finish launching.
    void startAgent(std::optional<QDBusConnection> bus = std::nullopt,
                    const KernelMemory* kernel = nullptr) {
        m_agentBus = bus ? *bus : connect(QStringLiteral("agent"));
        m_login = std::make_unique<linux_backend::XdgAutostart>(
            QStringLiteral("org.brisolo.Brisolo"), m_standin.toLocal8Bit(), m_configHome,
            QStringList{m_home.filePath(QStringLiteral("xdg"))});
        m_settings = std::make_unique<QSettings>(m_settingsPath, QSettings::IniFormat);
        // The session is the private bus: copies are looked for there, not on the test's.
        m_launcher = std::make_unique<linux_backend::LinuxWindowLauncher>(
            [this] { return m_standin.toLocal8Bit(); }, m_standin.toLocal8Bit(), *m_agentBus,
            linux_backend::SessionMark{m_bus.address(), {}}, m_processes, m_control,
            [this](const ProcessIdentity& copy) { m_apps.terminate(copy); });
        m_item = std::make_unique<linux_backend::PanelStatusItem>(
            *m_agentBus, QStringLiteral("org.brisolo.Brisolo"), m_later.deferral());
        m_agent = std::make_unique<AgentDelegate>(
            AgentDelegate::Services{*m_item, kernel ? *kernel : m_kernel, *m_launcher, *m_login,
                                    *m_settings, m_ticker, m_clock, [this] { ++m_quits; }});
        m_agent->applicationDidFinishLaunching();
    }

    QString itemService() const {
        return QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(::getpid());
    }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(itemService(), path, interface, method);
        message.setArguments(arguments);
        return m_client->call(message, QDBus::BlockWithGui, 5000);
    }
    QDBusMessage callItem(const QString& method, const QVariantList& arguments = {}) {
        return call(QStringLiteral("/StatusNotifierItem"),
                    QStringLiteral("org.kde.StatusNotifierItem"), method, arguments);
    }
    QDBusMessage callMenu(const QString& method, const QVariantList& arguments = {}) {
        return call(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), method,
                    arguments);
    }
    QVariant property(const QString& name,
                      const QString& interface = QStringLiteral("org.kde.StatusNotifierItem"),
                      const QString& path = QStringLiteral("/StatusNotifierItem")) {
        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    bool registered() {
        return pump([&] { return m_item->usesStatusNotifier(); });
    }

    // The arguments of every stand-in started so far, by pid, once each has written them.
    QMap<int, QStringList> launches() const {
        QMap<int, QStringList> found;
        for (const QString& name : QDir(m_records.path()).entryList(QDir::Files)) {
            if (name.endsWith(QLatin1String(".part"))) continue;
            QFile file(m_records.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            found.insert(
                name.toInt(),
                QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        }
        return found;
    }

    // Ends the stand-in the agent started (our own child) by its pid and waits until the
    // launcher has reaped it.
    void endChild() {
        if (const pid_t child = m_launcher->child(); child > 0) {
            ::kill(child, SIGKILL);
            pump([&] { return !m_launcher->running(); });
        }
    }

    PrivateBus m_bus;
    QTemporaryDir m_records, m_home;
    QString m_configHome, m_settingsPath, m_standin;
    QStringList m_connectionNames;
    std::optional<QDBusConnection> m_client, m_agentBus;
    FakeKernelMemory m_kernel;
    ManualTicker m_ticker;
    FakeClock m_clock;
    HeldCallbacks m_later;
    linux_backend::LinuxProcessInfo m_processes;
    linux_backend::LinuxProcessControl m_control;
    linux_backend::X11AppControl m_apps{m_control, QByteArray(":65000")};  // no such display
    std::unique_ptr<TestWatcher> m_watcher;
    std::unique_ptr<linux_backend::XdgAutostart> m_login;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<linux_backend::LinuxWindowLauncher> m_launcher;
    std::unique_ptr<linux_backend::PanelStatusItem> m_item;
    std::unique_ptr<AgentDelegate> m_agent;
    int m_quits = 0;
};

}  // namespace brisolo::testing
