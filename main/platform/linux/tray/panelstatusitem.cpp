#include "platform/linux/tray/panelstatusitem.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/linux/tray/chipicon.h"
#include "platform/linux/tray/nohosthint.h"
#include "platform/linux/tray/pointer.h"
#include "platform/linux/tray/statusnotifieritem.h"

namespace brisolo::linux_backend {

PanelStatusItem::PanelStatusItem(QDBusConnection bus, QString id, Deferral defer, QObject* parent)
    : QObject(parent) {
    if (!defer) defer = timerDeferral(this);
    m_hint = std::make_unique<NoHostHint>(
        bus, [this] { return shownByAHost(); }, defer);
    if (bus.isConnected()) {
        // libdbus tells each connection that it lost its bus by this local signal.
        bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                    QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                    this, SLOT(busDisconnected()));
        m_sni = std::make_unique<StatusNotifierItem>(std::move(bus), std::move(id), defer);
        // Without the symbol on disk a name would make hosts look for an icon they cannot
        // find; they draw the images instead.
        if (const auto folder = chipIconThemePath(agentFolder(), xdgDataDirs()))
            m_sni->setIconName(kChipIconName, *folder);
        m_sni->onRegisteredChanged([this](bool registered) {
            if (registered) m_hint->hostAppeared();
            if (m_shown) showFallback(!registered);
            if (registered && m_hosted) m_hosted();
        });
        m_sni->onActivate([this](int x, int y) {
            // Hosts that know no position send (0, 0): the pointer is the better guess then.
            if (x == 0 && y == 0) {
                m_lastClick.reset();
                if (const std::optional<QPoint> at = pointerPosition()) {
                    x = at->x();
                    y = at->y();
                }
            } else {
                m_lastClick = ScreenAnchor{x, y};
            }
            if (m_handlers.activated) m_handlers.activated({x, y});
        });
        m_sni->onContextMenu([this](int x, int y) { popUpMenu(x, y); });
        m_sni->dbusMenu().setCallbacks(
            [this] {
                if (m_handlers.menuAboutToShow) m_handlers.menuAboutToShow();
            },
            [this](int entry) {
                if (m_handlers.triggered) m_handlers.triggered(entry);
            });
    }
}

void PanelStatusItem::busDisconnected() {
    if (m_handlers.sessionEnded) m_handlers.sessionEnded();
}

PanelStatusItem::~PanelStatusItem() = default;

void PanelStatusItem::setHandlers(StatusItemHandlers handlers) {
    m_handlers = std::move(handlers);
}

void PanelStatusItem::setMenu(const QList<StatusMenuEntry>& entries) {
    m_entries = entries;
    if (m_sni) m_sni->dbusMenu().setEntries(entries);
    m_menu.reset();
}

void PanelStatusItem::setChecked(int id, bool checked) {
    for (StatusMenuEntry& entry : m_entries)
        if (entry.id == id && entry.checkable) entry.checked = checked;
    if (m_sni) m_sni->dbusMenu().setChecked(id, checked);
    if (m_menu)
        for (QAction* action : m_menu->actions())
            if (action->data().toInt() == id && action->isCheckable()) action->setChecked(checked);
}

void PanelStatusItem::setTitle(const QString& title, const QString& widest,
                               const QString& toolTip) {
    // Qt hands the icon every tool tip it is given, the same one too.
    if (m_tray && toolTip != m_toolTip) m_tray->setToolTip(toolTip);
    m_title = title;
    m_widest = widest;
    m_toolTip = toolTip;
    if (m_sni) m_sni->setLabel(title, widest, {QString(), {}, QStringLiteral("Brisolo"), toolTip});
    if (m_shown) return;
    m_shown = true;
    m_hint->start();
    updateIcons();
    // Until a watcher has answered, nothing is shown; without a bus the XEmbed icon at once.
    if (!m_sni || !m_sni->start())
        showFallback(true);
    else if (m_sni->registered())
        showFallback(false);
}

ScreenAnchor PanelStatusItem::anchor() const {
    if (m_lastClick) return *m_lastClick;
    // An icon that no tray has taken has no place on the screen.
    if (usesTrayIcon() && !m_tray->geometry().isEmpty()) {
        const QPoint centre = m_tray->geometry().center();
        return {centre.x(), centre.y()};
    }
    if (const std::optional<QPoint> at = pointerPosition()) return {at->x(), at->y()};
    return {};
}

bool PanelStatusItem::usesStatusNotifier() const {
    return m_sni && m_sni->registered();
}

bool PanelStatusItem::usesTrayIcon() const {
    return m_tray && m_tray->isVisible();
}

bool PanelStatusItem::shownByAHost() const {
    return usesStatusNotifier() || (usesTrayIcon() && QSystemTrayIcon::isSystemTrayAvailable());
}

void PanelStatusItem::updateIcons() {
    if (m_sni) m_sni->setIcon(chipPixmaps());
    if (m_tray) m_tray->setIcon(chipIcon());
}

void PanelStatusItem::showFallback(bool show) {
    if (!show) {
        if (m_tray) m_tray->hide();
        return;
    }
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>(chipIcon());
        // The menu is made on the first right click, not before: most never open it.
        connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Context) {
                        const QPoint at = QCursor::pos();
                        popUpMenu(at.x(), at.y());
                        return;
                    }
                    if (reason != QSystemTrayIcon::Trigger || !m_handlers.activated) return;
                    const QPoint centre = m_tray->geometry().center();
                    m_lastClick = ScreenAnchor{centre.x(), centre.y()};
                    m_handlers.activated(*m_lastClick);
                });
    }
    m_tray->setToolTip(m_toolTip);
    // An XEmbed tray that appears later takes the icon then.
    m_tray->show();
}

QMenu& PanelStatusItem::menu() {
    if (m_menu) return *m_menu;
    m_menu = std::make_unique<QMenu>();
    for (const StatusMenuEntry& entry : m_entries) {
        if (entry.id == 0) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(entry.label);
        action->setData(entry.id);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
        if (!entry.shortcut.isEmpty()) action->setShortcut(QKeySequence(entry.shortcut));
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_handlers.triggered) m_handlers.triggered(id);
        });
    }
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        if (m_handlers.menuAboutToShow) m_handlers.menuAboutToShow();
    });
    return *m_menu;
}

void PanelStatusItem::popUpMenu(int x, int y) {
    menu().popup(QPoint(x, y));
}

}  // namespace brisolo::linux_backend
