#pragma once

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace brisolo {

namespace linux_backend {
class HeldName;
}

// The window process's name on the session bus: one window per session, which the agent
// finds, raises and ends by name. Its object has Raise and Quit.
class WindowName : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.brisolo.Brisolo.Window")

public:
    struct Handlers {
        std::function<void()> raise;
        std::function<void()> quit;  // as the close button: refused during a run
    };

    explicit WindowName(QObject* parent = nullptr);
    ~WindowName() override;

    // Exports the object on `bus` and asks for the name without queueing; false when
    // another window owns it. Without a bus: true. May run on another thread than the
    // object's, which still answers the calls.
    bool claim(QDBusConnection bus);

    // Asks the window that owns the name to come to the front; waits up to `timeout`.
    // Only after claim().
    bool askOwnerToRaise(std::chrono::milliseconds timeout);

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

public slots:
    Q_SCRIPTABLE void Raise();
    Q_SCRIPTABLE void Quit();

private:
    std::unique_ptr<linux_backend::HeldName> m_name;
    Handlers m_handlers;
};

}  // namespace brisolo
