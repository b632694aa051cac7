#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>
#include <chrono>

namespace brisolo::linux_backend {

// The names Brisolo's two processes own on the session bus: one agent and one window per
// session, found by name instead of by a look through the process list.
struct SessionNames {
    // The agent; its object speaks org.freedesktop.Application (Activate opens the window).
    static inline const QString kAgentService = QStringLiteral("org.brisolo.Brisolo");
    static inline const QString kAgentPath = QStringLiteral("/org/brisolo/Brisolo");
    static inline const QString kApplicationInterface =
        QStringLiteral("org.freedesktop.Application");

    // The window process; its object has Raise and Quit (Quit is refused during a run).
    static inline const QString kWindowService = QStringLiteral("org.brisolo.Brisolo.Window");
    static inline const QString kWindowPath = QStringLiteral("/org/brisolo/Brisolo/Window");
    static inline const QString kWindowInterface = QStringLiteral("org.brisolo.Brisolo.Window");
};

// One of those names with its object, held by this process until this goes.
class HeldName {
public:
    HeldName(QDBusConnection bus, QString service, QString path)
        : m_bus(std::move(bus)), m_service(std::move(service)), m_path(std::move(path)) {}
    ~HeldName() {
        if (m_owned) m_bus.unregisterService(m_service);
        if (m_exported) m_bus.unregisterObject(m_path);
    }
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;

    // Exports `object`, then asks for the name without queueing; false when another process
    // owns it. Without a bus there is no session to share: true.
    bool claim(QObject* object) {
        if (!m_bus.isConnected() || !m_bus.interface()) return true;
        // The object first: a second copy may call it the moment the name is ours.
        m_exported = m_bus.registerObject(m_path, object, QDBusConnection::ExportScriptableSlots);
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            m_bus.interface()->registerService(m_service,
                                               QDBusConnectionInterface::DontQueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
        m_owned = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
        if (m_owned) return true;
        // An error other than "taken" (a bus that refuses names) is no second copy.
        return !reply.isValid() && m_bus.interface()->serviceOwner(m_service).value().isEmpty();
    }

    // Calls `method` of the name's owner and waits up to `timeout` for its answer; true
    // when it answered.
    bool callOwner(const QString& interface, const QString& method, const QVariantList& arguments,
                   std::chrono::milliseconds timeout) {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, interface, method);
        call.setArguments(arguments);
        call.setAutoStartService(false);
        return m_bus.call(call, QDBus::Block, static_cast<int>(timeout.count())).type() ==
               QDBusMessage::ReplyMessage;
    }

private:
    QDBusConnection m_bus;
    QString m_service, m_path;
    bool m_exported = false;
    bool m_owned = false;
};

}  // namespace brisolo::linux_backend
