#include "platform/linux/tray/nohosthint.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QStringList>
#include <QVariantMap>

namespace brisolo::linux_backend {

NoHostHint::Text NoHostHint::text(const QString& currentDesktop) {
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto is = [&](const char* name) {
        return desktops.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    const QString summary = QStringLiteral("Brisolo läuft, aber das Panel zeigt es nicht");
    const QString then = QStringLiteral(" Brisolo erscheint dann von selbst.");
    // Short: notification servers cut the body after a few lines.
    if (is("GNOME") || is("Unity") || is("ubuntu"))
        return {summary,
                QStringLiteral("GNOME zeigt Statussymbole nur mit der Erweiterung „AppIndicator "
                               "and KStatusNotifierItem Support“: das Paket "
                               "gnome-shell-extension-appindicator installieren, dann in "
                               "„Erweiterungen“ einschalten.") +
                    then};
    if (is("KDE"))
        return {summary,
                QStringLiteral("Füge dem Panel das Element „Systemabzugsleiste“ hinzu.") + then};
    if (is("XFCE"))
        return {
            summary,
            QStringLiteral("Füge dem Panel das Element „Statusbenachrichtigungen“ hinzu.") + then};
    return {summary, QStringLiteral("Füge dem Panel einen Statusbereich hinzu "
                                    "(StatusNotifierItem oder XEmbed).") +
                         then};
}

NoHostHint::NoHostHint(QDBusConnection bus, std::function<bool()> shown, Deferral defer,
                       QString currentDesktop)
    : m_bus(std::move(bus)),
      m_shown(std::move(shown)),
      m_defer(std::move(defer)),
      m_desktop(std::move(currentDesktop)) {}

void NoHostHint::start() {
    if (m_started || !m_defer) return;
    m_started = true;
    m_defer(kGrace, [this] { look(); });
}

void NoHostHint::hostAppeared() {
    m_hostAppeared = true;
    if (m_notification == 0 || !m_bus.isConnected()) return;
    QDBusMessage close = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("CloseNotification"));
    close << m_notification;
    close.setAutoStartService(false);
    m_notification = 0;
    m_bus.asyncCall(close);
}

void NoHostHint::look() {
    if (m_hostAppeared || (m_shown && m_shown())) return;
    const Text hint = text(m_desktop);
    qWarning().noquote() << QStringLiteral("Brisolo: %1. %2").arg(hint.summary, hint.body);
    if (!m_bus.isConnected()) return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << QStringLiteral("Brisolo") << 0u << QStringLiteral("org.brisolo.Brisolo")
           << hint.summary << hint.body << QStringList()
           << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("org.brisolo.Brisolo")}}
           << -1;
    // Notification servers are often started by the bus on the first call; nobody waits.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) return;
                m_notification = reply.value();
                // The host came while the server was answering.
                if (m_hostAppeared) hostAppeared();
            });
}

}  // namespace brisolo::linux_backend
