#pragma once

#include <QSettings>
#include <QString>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/kernelmemory.h"
#include "platform/loginitem.h"
#include "platform/statusitem.h"
#include "platform/ticker.h"
#include "platform/windowlauncher.h"

namespace brisolo {

// Writes `settings` to disk and reads the file back: why they did not reach it (sync
// failed, the file is empty or lacks a value just set), or nothing when they did.
std::optional<QString> saveSettings(QSettings& settings);

// The always-running part of Brisolo: the free-memory figure in the panel, refreshed every
// 3 seconds, the window opened on a click, and the login item.
class AgentDelegate {
public:
    // The entries of the item's menu; 0 stands for a separator.
    enum Entry { openWindowEntry = 1, loginEntry = 2, quitEntry = 3 };

    static constexpr std::chrono::seconds kRefreshInterval{3};
    // Clicks closer together than this open or raise the window once: any process on the
    // session bus may call Activate, and each raise costs the display server too.
    static constexpr std::chrono::milliseconds kOpenInterval{500};
    static inline const QString kLoginConfiguredKey = QStringLiteral("loginConfigured");

    // What the agent works with; every one must outlive it. `quit` ends the event loop.
    struct Services {
        StatusItem& statusItem;
        const KernelMemory& kernel;
        WindowLauncher& launcher;
        LoginItem& loginItem;
        QSettings& settings;
        Ticker& ticker;
        const Clock& clock;
        std::function<void()> quit;
    };

    explicit AgentDelegate(Services services) : m_services(std::move(services)) {}
    AgentDelegate(const AgentDelegate&) = delete;
    AgentDelegate& operator=(const AgentDelegate&) = delete;

    // Shows the item, starts the refresh and, on the very first start, registers the
    // login item.
    void applicationDidFinishLaunching();

    // Raises the running window process, or ends the other copies of Brisolo and starts a
    // fresh one placed at the panel's edge near `at`; nothing within kOpenInterval of the
    // last time.
    void openUI(ScreenAnchor at);

    // openUI where the item says a window belongs: for the menu entry and for requests that
    // come without a position (a second start of the program).
    void openUIAtItem();

    void toggleLogin();

    // Reads memory and shows the free amount.
    void refreshTitle();

    // Registers or removes the login item; a failure goes to the log only.
    void setLoginItem(bool enabled);
    bool loginItemEnabled() const;

    // The menu as the item shows it.
    static QList<StatusMenuEntry> menu(bool loginEnabled);

    // The widest title (a space and the free amount) a machine of `total` bytes can show.
    static QString widestTitle(uint64_t total);

private:
    void triggered(int entry);

    Services m_services;
    std::optional<Clock::TimePoint> m_lastOpen;
    // The widest title and the total as written, for the total they were written for.
    struct TotalTexts {
        uint64_t total = 0;
        QString widest, written;
    };
    std::optional<TotalTexts> m_totalTexts;
};

}  // namespace brisolo
