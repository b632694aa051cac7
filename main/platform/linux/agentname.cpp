#include "platform/linux/agentname.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>

#include "platform/linux/sessionnames.h"

namespace brisolo::linux_backend {

AgentName::AgentName(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

AgentName::~AgentName() {
    if (m_owned) m_bus.unregisterService(SessionNames::kAgentService);
    if (m_exported) m_bus.unregisterObject(SessionNames::kAgentPath);
}

bool AgentName::claim() {
    if (!m_bus.isConnected() || !m_bus.interface()) return true;
    // The object first: a second agent may call it the moment the name is ours.
    m_exported = m_bus.registerObject(SessionNames::kAgentPath, this,
                                      QDBusConnection::ExportScriptableSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(SessionNames::kAgentService,
                                           QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    m_owned = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (m_owned) return true;
    // An error other than "taken" (a bus that refuses names) is no second agent.
    return !reply.isValid() &&
           m_bus.interface()->serviceOwner(SessionNames::kAgentService).value().isEmpty();
}

bool AgentName::askOwnerToOpen(std::chrono::milliseconds timeout) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        SessionNames::kAgentService, SessionNames::kAgentPath, SessionNames::kApplicationInterface,
        QStringLiteral("Activate"));
    call << QVariantMap();
    call.setAutoStartService(false);
    return m_bus.call(call, QDBus::Block, static_cast<int>(timeout.count())).type() ==
           QDBusMessage::ReplyMessage;
}

void AgentName::Activate(const QVariantMap&) {
    // After the reply: the caller, a second agent, is waiting for it to leave.
    QTimer::singleShot(0, this, [this] {
        if (m_activate) m_activate();
    });
}

void AgentName::Open(const QStringList&, const QVariantMap& platformData) {
    Activate(platformData);
}

void AgentName::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

}  // namespace brisolo::linux_backend
