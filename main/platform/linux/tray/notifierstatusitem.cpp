#include "platform/linux/tray/notifierstatusitem.h"

#include "platform/linux/tray/chippixmaps.h"
#include "platform/linux/tray/statusnotifieritem.h"
#include "platform/linux/tray/x11pointer.h"

namespace brisolo::linux_backend {

NotifierStatusItem::NotifierStatusItem(QDBusConnection bus, QString id, uint32_t argb,
                                       std::function<void()> unhosted,
                                       std::chrono::milliseconds grace, QObject* parent)
    : QObject(parent), m_unhosted(std::move(unhosted)) {
    m_grace.setSingleShot(true);
    m_grace.setInterval(grace);
    connect(&m_grace, &QTimer::timeout, this, [this] {
        if (!hosted()) lost();
    });
    if (!bus.isConnected()) return;
    m_sni = std::make_unique<StatusNotifierItem>(std::move(bus), std::move(id));
    m_sni->setIcon(chipPixmaps(argb));
    m_sni->onRegisteredChanged([this](bool registered) {
        if (registered)
            m_grace.stop();
        else if (!m_grace.isActive())
            m_grace.start();
    });
    m_sni->onActivate([this](int x, int) {
        m_lastClickX = x;
        if (m_handlers.activated) m_handlers.activated(x);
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

int NotifierStatusItem::anchorX() const {
    if (m_lastClickX) return *m_lastClickX;
    return pointerX().value_or(0);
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
