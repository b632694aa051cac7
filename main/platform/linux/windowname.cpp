#include "platform/windowname.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "platform/linux/sessionnames.h"

namespace brisolo {

using linux_backend::SessionNames;

WindowName::WindowName(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

WindowName::~WindowName() {
    if (m_owned) m_bus.unregisterService(SessionNames::kWindowService);
    if (m_exported) m_bus.unregisterObject(SessionNames::kWindowPath);
}

bool WindowName::claim() {
    if (!m_bus.isConnected() || !m_bus.interface()) return true;
    m_exported = m_bus.registerObject(SessionNames::kWindowPath, this,
                                      QDBusConnection::ExportScriptableSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(SessionNames::kWindowService,
                                           QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    m_owned = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (m_owned) return true;
    return !reply.isValid() &&
           m_bus.interface()->serviceOwner(SessionNames::kWindowService).value().isEmpty();
}

bool WindowName::askOwnerToRaise(std::chrono::milliseconds timeout) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(SessionNames::kWindowService, SessionNames::kWindowPath,
                                       SessionNames::kWindowInterface, QStringLiteral("Raise"));
    call.setAutoStartService(false);
    return m_bus.call(call, QDBus::Block, static_cast<int>(timeout.count())).type() ==
           QDBusMessage::ReplyMessage;
}

void WindowName::Raise() {
    if (m_handlers.raise) m_handlers.raise();
}

void WindowName::Quit() {
    if (m_handlers.quit) m_handlers.quit();
}

}  // namespace brisolo
