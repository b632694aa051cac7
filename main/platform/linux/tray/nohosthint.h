#pragma once

#include <QDBusConnection>
#include <QString>
#include <chrono>
#include <functional>

#include "platform/linux/tray/deferral.h"

namespace brisolo::linux_backend {

// Tells the user once, through a desktop notification and the log, when a few seconds after
// start no panel shows the item (no StatusNotifierWatcher took it and no XEmbed tray is
// there): what to install or enable on this desktop. The agent keeps running either way and
// shows its item when a host comes, which also takes the notification back.
class NoHostHint : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kGrace{5};

    struct Text {
        QString summary;
        QString body;
    };

    // The German text for the desktop named by XDG_CURRENT_DESKTOP (a list split by ":").
    static Text text(const QString& currentDesktop);

    // `shown` says whether a host shows the item now; `defer` runs the grace.
    NoHostHint(QDBusConnection bus, std::function<bool()> shown, Deferral defer,
               QString currentDesktop = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")));

    // Starts the grace; the look at its end happens once, whatever start is called again.
    void start();

    // A host shows the item now: a notification still on screen is closed.
    void hostAppeared();

private:
    void look();

    QDBusConnection m_bus;
    std::function<bool()> m_shown;
    Deferral m_defer;
    QString m_desktop;
    bool m_started = false;
    bool m_hostAppeared = false;
    uint m_notification = 0;  // the server's id, 0 before its answer
};

}  // namespace brisolo::linux_backend
