#include "platform/linux/agentname.h"

#include <QTimer>

namespace brisolo::linux_backend {

AgentName::AgentName(QDBusConnection bus, QObject* parent)
    : QObject(parent),
      m_name(std::move(bus), SessionNames::kAgentService, SessionNames::kAgentPath) {}

AgentName::~AgentName() = default;

bool AgentName::claim() {
    return m_name.claim(this);
}

bool AgentName::askOwnerToOpen(std::chrono::milliseconds timeout) {
    return m_name.callOwner(SessionNames::kApplicationInterface, QStringLiteral("Activate"),
                            {QVariantMap()}, timeout);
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
