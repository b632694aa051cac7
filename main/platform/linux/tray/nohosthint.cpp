#include "platform/linux/tray/nohosthint.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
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
    if (is("GNOME") || is("Unity") || is("ubuntu"))
        return {summary,
                QStringLiteral("GNOME zeigt Statussymbole nur mit der Erweiterung „AppIndicator "
                               "and KStatusNotifierItem Support“. Installiere das Paket "
                               "gnome-shell-extension-appindicator und schalte die Erweiterung "
                               "in „Erweiterungen“ ein (unter Wayland nach einer neuen "
                               "Anmeldung).") +
                    then};
    if (is("KDE"))
        return {summary,
                QStringLiteral("Füge dem Panel das Element „Systemabzugsleiste“ hinzu.") + then};
    if (is("XFCE"))
        return {summary, QStringLiteral("Füge dem Panel das Element „Statusbenachrichtigungen“ "
                                        "hinzu (Paket xfce4-panel).") +
                             then};
    return {summary,
            QStringLiteral("Diese Arbeitsumgebung zeigt keine Statussymbole. Füge dem Panel "
                           "einen Statusbereich hinzu, der StatusNotifierItem oder die "
                           "Systemabzugsleiste (XEmbed) unterstützt.") +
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

void NoHostHint::look() {
    if (m_shown && m_shown()) return;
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
    m_bus.asyncCall(notify);
}

}  // namespace brisolo::linux_backend
