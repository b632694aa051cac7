#include "shell/agentdelegate.h"

#include <QDebug>
#include <QFileInfo>

#include "memory/formatbytes.h"
#include "memory/memory.h"

namespace brisolo {

std::optional<QString> saveSettings(QSettings& settings) {
    settings.sync();
    const QString file = settings.fileName();
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("Einstellungen nicht gespeichert: %1").arg(file);
    // A full disk once left an empty file behind a sync that reported success.
    if (!QFileInfo(file).isFile() || QFileInfo(file).size() == 0)
        return QStringLiteral("Einstellungen nicht gespeichert: %1 ist leer").arg(file);
    const QSettings written(file, settings.format());
    for (const QString& key : settings.allKeys()) {
        if (written.value(key) != settings.value(key))
            return QStringLiteral("Einstellungen nicht gespeichert: %1 ohne %2").arg(file, key);
    }
    return std::nullopt;
}

QList<StatusMenuEntry> AgentDelegate::menu(bool loginEnabled) {
    const StatusMenuEntry separator;
    return {
        {openWindowEntry, QStringLiteral("Fenster öffnen"), false, false, QString()},
        separator,
        {loginEntry, QStringLiteral("Beim Anmelden starten"), true, loginEnabled, QString()},
        separator,
        {quitEntry, QStringLiteral("Brisolo beenden"), false, false, QStringLiteral("q")},
    };
}

QString AgentDelegate::widestTitle(uint64_t total) {
    // Digits of the largest amount, each as the widest digit; below a gibibyte the four
    // digits of "1023 MB" are the most.
    const auto widened = [](QString text) {
        for (QChar& c : text)
            if (c.isDigit()) c = QLatin1Char('8');
        return QLatin1Char(' ') + text;
    };
    const QString megabytes = widened(formatBytes(1023ull << 20, 1));
    const QString largest = widened(formatBytes(total, 1));
    return largest.size() >= megabytes.size() ? largest : megabytes;
}

void AgentDelegate::applicationDidFinishLaunching() {
    StatusItem& item = m_services.statusItem;
    item.setHandlers({
        .activated = [this](ScreenAnchor at) { openUI(at); },
        .menuAboutToShow =
            [this] { m_services.statusItem.setChecked(loginEntry, loginItemEnabled()); },
        .triggered = [this](int entry) { triggered(entry); },
        // The session the agent belonged to is over; the next one starts it afresh.
        .sessionEnded =
            [this] {
                qInfo().noquote() << QStringLiteral("Sitzungsbus verloren: Brisolo endet.");
                if (m_services.quit) m_services.quit();
            },
    });
    item.setMenu(menu(loginItemEnabled()));
    refreshTitle();
    m_services.ticker.start(kRefreshInterval, [this] { refreshTitle(); });

    QSettings& settings = m_services.settings;
    if (!settings.value(kLoginConfiguredKey, false).toBool()) {
        setLoginItem(true);
        // Written whatever came of it, so a failed registration is not tried at every start.
        settings.setValue(kLoginConfiguredKey, true);
        if (const std::optional<QString> failure = saveSettings(settings))
            qWarning().noquote() << QStringLiteral("Anmeldeobjekt fehlgeschlagen: ") + *failure;
    }
}

void AgentDelegate::triggered(int entry) {
    switch (entry) {
        case openWindowEntry:
            openUIAtItem();
            break;
        case loginEntry:
            toggleLogin();
            break;
        case quitEntry:
            if (m_services.quit) m_services.quit();
            break;
        default:
            break;
    }
}

void AgentDelegate::openUI(ScreenAnchor at) {
    const Clock::TimePoint now = m_services.clock.now();
    if (m_lastOpen && now - *m_lastOpen < kOpenInterval) return;
    m_lastOpen = now;
    WindowLauncher& launcher = m_services.launcher;
    if (launcher.running()) {
        launcher.raise();
        return;
    }
    launcher.endOtherCopies();
    QStringList arguments{QStringLiteral("--ui"), QStringLiteral("--x"), QString::number(at.x)};
    if (at.y) arguments << QStringLiteral("--y") << QString::number(*at.y);
    launcher.launch(arguments);
}

void AgentDelegate::openUIAtItem() {
    openUI(m_services.statusItem.anchor());
}

void AgentDelegate::toggleLogin() {
    setLoginItem(!loginItemEnabled());
}

void AgentDelegate::refreshTitle() {
    const MemSnapshot now = Memory::snapshot(m_services.kernel);
    // What the total alone decides is written again only when the total changes.
    if (!m_totalTexts || m_totalTexts->total != now.total)
        m_totalTexts = TotalTexts{now.total, widestTitle(now.total), formatTotal(now.total)};
    const QString free = formatBytes(now.free(), 1);
    m_services.statusItem.setTitle(
        QLatin1Char(' ') + free, m_totalTexts->widest,
        QStringLiteral("%1 frei von %2").arg(free, m_totalTexts->written));
}

void AgentDelegate::setLoginItem(bool enabled) {
    if (const std::optional<QString> failure = m_services.loginItem.setEnabled(enabled))
        qWarning().noquote() << QStringLiteral("Anmeldeobjekt fehlgeschlagen: ") + *failure;
    // Whatever came of it: the check mark says what the desktop will do.
    m_services.statusItem.setChecked(loginEntry, loginItemEnabled());
}

bool AgentDelegate::loginItemEnabled() const {
    return m_services.loginItem.enabled();
}

}  // namespace brisolo
