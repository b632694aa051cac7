#include "platform/linux/tray/notifierstatusitem.h"

#include <QCoreApplication>

#include "platform/linux/tray/chippixmaps.h"
#include "platform/linux/tray/pointer.h"
#include "platform/linux/tray/statusnotifieritem.h"

namespace brisolo::linux_backend {

NotifierStatusItem::NotifierStatusItem(QDBusConnection bus, QString id,
                                       std::function<void()> unhosted,
                                       std::chrono::milliseconds grace, QObject* parent)
    : QObject(parent), m_unhosted(std::move(unhosted)) {
    m_grace.setSingleShot(true);
    m_grace.setInterval(grace);
    connect(&m_grace, &QTimer::timeout, this, [this] {
        if (!hosted()) lost();
    });
    if (!bus.isConnected()) return;
    // libdbus tells each connection that it lost its bus by this local signal.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                SLOT(busDisconnected()));
    m_sni = std::make_unique<StatusNotifierItem>(std::move(bus), std::move(id));
    m_sni->setIcon(chipPixmaps());
    // Without the symbol on disk a name would make hosts look for an icon they cannot find;
    // they draw the images instead.
    if (const auto folder = chipIconThemePath(agentFolder(), xdgDataDirs()))
        m_sni->setIconName(kChipIconName, *folder);
    m_sni->onRegisteredChanged([this](bool registered) {
        if (registered)
            m_grace.stop();
        else if (!m_grace.isActive())
            m_grace.start();
    });
    m_sni->onActivate([this](int x, int y) {
        // Hosts that know no position send (0, 0): the pointer is the better guess then.
        ScreenAnchor at{x, y};
        if (x == 0 && y == 0) {
            m_lastClick.reset();
            at = anchor();
        } else {
            m_lastClick = at;
        }
        if (m_handlers.activated) m_handlers.activated(at);
    });
    // A host that asks for the menu at a point draws it itself from the dbusmenu.
    m_sni->dbusMenu().setCallbacks(
        [this] {
            if (m_handlers.menuAboutToShow) m_handlers.menuAboutToShow();
        },
        [this](int entry) {
            if (m_handlers.triggered) m_handlers.triggered(entry);
        });
}

NotifierStatusItem::~NotifierStatusItem() = default;

void NotifierStatusItem::busDisconnected() {
    if (m_handlers.sessionEnded) m_handlers.sessionEnded();
}

void NotifierStatusItem::setHandlers(StatusItemHandlers handlers) {
    m_handlers = std::move(handlers);
}

void NotifierStatusItem::setMenu(const QList<StatusMenuEntry>& entries) {
    if (m_sni) m_sni->dbusMenu().setEntries(entries);
}

void NotifierStatusItem::setChecked(int id, bool checked) {
    if (m_sni) m_sni->dbusMenu().setChecked(id, checked);
}

void NotifierStatusItem::setTitle(const QString& title, const QString& widest,
                                  const QString& toolTip) {
    if (m_sni) m_sni->setLabel(title, widest, {QString(), {}, QStringLiteral("Brisolo"), toolTip});
    if (m_shown) return;
    m_shown = true;
    if (!m_sni || !m_sni->start()) {
        // Later, from the event loop: the owner may replace this process's image.
        QTimer::singleShot(0, this, [this] { lost(); });
    }
}

ScreenAnchor NotifierStatusItem::anchor() const {
    if (m_lastClick) return *m_lastClick;
    if (const std::optional<QPoint> at = pointerPosition()) return {at->x(), at->y()};
    return {};
}

bool NotifierStatusItem::hosted() const {
    return m_sni && m_sni->registered();
}

void NotifierStatusItem::lost() {
    if (m_gaveUp) return;
    m_gaveUp = true;
    if (m_unhosted) m_unhosted();
}

}  // namespace brisolo::linux_backend
