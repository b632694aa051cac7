#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

namespace brisolo::testing {

// A StatusNotifierWatcher of our own on a connection of its own. It answers, refuses or
// leaves the registration unanswered, and records who registered what.
class TestWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    // accept: an empty reply; refuse: an error; silence: no reply at all; garbage: a reply
    // with arguments no watcher sends.
    enum class Answer { accept, refuse, silence, garbage };

    struct Registration {
        QString service;
        QString sender;
    };

    TestWatcher(const QByteArray& address, const QString& connectionName, Answer answer)
        : m_bus(QDBusConnection::connectToBus(QString::fromLatin1(address), connectionName)),
          m_answer(answer) {}
    ~TestWatcher() override { release(); }

    // Takes the watcher's name and object; false when the bus refused.
    bool claim() {
        return m_bus.isConnected() &&
               m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                    QDBusConnection::ExportScriptableContents |
                                        QDBusConnection::ExportAllProperties) &&
               m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    // Gives the name up, as a panel that quits does.
    void release() {
        if (!m_bus.isConnected()) return;
        m_bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    // Drops an item, as a host does that no longer shows it.
    void drop(const QString& service) { emit StatusNotifierItemUnregistered(service); }

    const QList<Registration>& registrations() const { return m_registrations; }
    QStringList items() const {
        QStringList services;
        for (const Registration& r : m_registrations) services << r.service;
        return services;
    }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        m_registrations.push_back({service, message().service()});
        if (m_answer == Answer::refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not today"));
        } else if (m_answer == Answer::silence) {
            setDelayedReply(true);  // and never answered
        } else if (m_answer == Answer::garbage) {
            setDelayedReply(true);
            m_bus.send(message().createReply(QVariantList{42, QStringLiteral("\xff"), 3.5}));
        } else {
            emit StatusNotifierItemRegistered(service);
        }
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

signals:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    QDBusConnection m_bus;
    Answer m_answer;
    QList<Registration> m_registrations;
};

}  // namespace brisolo::testing

namespace brisolo::testing {

// Collects the signals an object sends on the bus, in order.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    struct Received {
        QString member;
        QVariantList arguments;
    };
    QList<Received> received;

    // Listens to `member` of `interface` from `service` at `path`.
    bool listen(QDBusConnection& bus, const QString& service, const QString& path,
                const QString& interface, const QString& member) {
        return bus.connect(service, path, interface, member, this, SLOT(onSignal(QDBusMessage)));
    }
    int count(const QString& member) const {
        int n = 0;
        for (const Received& r : received) n += r.member == member;
        return n;
    }

public slots:
    void onSignal(const QDBusMessage& message) {
        received.push_back({message.member(), message.arguments()});
    }
};

}  // namespace brisolo::testing
