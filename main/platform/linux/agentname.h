#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>

#include "platform/linux/sessionnames.h"

namespace brisolo::linux_backend {

// The agent's well-known name on the session bus, which makes it the one agent of the
// session. Its object speaks org.freedesktop.Application, so that a second start (or a
// shell) can ask the running agent to open its window.
class AgentName : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit AgentName(QDBusConnection bus, QObject* parent = nullptr);
    ~AgentName() override;

    // Exports the object, then asks for the name without queueing; false when another
    // process owns it. Without a bus there is no session to share: true.
    bool claim();

    // Asks the name's owner to open its window and waits up to `timeout` for its answer;
    // true when it answered.
    bool askOwnerToOpen(std::chrono::milliseconds timeout);

    // What Activate does here: open the window.
    void onActivate(std::function<void()> callback) { m_activate = std::move(callback); }

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private:
    HeldName m_name;
    std::function<void()> m_activate;
};

}  // namespace brisolo::linux_backend
