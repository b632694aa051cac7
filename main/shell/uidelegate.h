#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "engine/cleaner.h"
#include "platform/platform.h"

class QQmlApplicationEngine;

namespace brisolo {

// The window process's host: the one Cleaner, the window that shows it and the rules of its
// life. The process ends when the window closes or the application loses activation,
// except while a run is in progress.
class UIDelegate : public QObject {
    Q_OBJECT

public:
    UIDelegate(const Platform& platform, const QStringList& arguments, QObject* parent = nullptr);
    ~UIDelegate() override;

    // Builds, places and shows the window, and makes it the active one.
    void applicationDidFinishLaunching();

    // Asked once the window is built, before it is shown: false ends the process with the
    // window never shown.
    void setShowGate(std::function<bool()> gate) { m_showGate = std::move(gate); }

    // Whether the window may close now.
    bool windowShouldClose() const;

    // Another application became active: end the process unless a run is in progress or
    // the window is being dragged (then it is looked at again when the drag ends).
    void applicationDidResignActive();

    // Shows the window in front and focused, as for a second click on the item.
    void raiseWindow();

    // What the close button does: closes, except during a run.
    void requestClose();

    Cleaner& model() { return m_model; }
    QQuickWindow* window() const { return m_window; }
    QQmlApplicationEngine& engine() { return *m_engine; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // The window's background was pressed: the window follows the pointer until release,
    // kept inside the available area (on X11 moved by us, so no window manager grab takes
    // the focus; elsewhere by the compositor).
    void beginMove();

private:
    void placeWindow();
    void moveTo(QPointF pointer);
    void endMove();
    // The window manager's active window changed: ours, or another (or none) for good.
    void checkActiveWindow();

    QStringList m_arguments;
    std::function<bool()> m_showGate;
    Cleaner m_model;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    bool m_wasActive = false;
    std::unique_ptr<class ActiveWindowWatcher> m_activeWatcher;
    std::unique_ptr<class OutsidePressWatcher> m_pressWatcher;
    // Settles the active window: while one of our windows hands over to another, none is
    // active for a moment.
    QTimer m_activeCheck;
    bool m_moving = false, m_ownMove = false, m_resignedWhileMoving = false;
    QPointF m_lastPress, m_moveStart;
    QPoint m_windowStart;
};

}  // namespace brisolo
