#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <functional>

class QWindow;

namespace brisolo {

// Asks an EWMH window manager to bring `window` to the front and focus it, as a pager
// does (a request from the application itself may be refused as focus stealing). Nothing
// off X11.
void activateOnX11(QWindow& window);

// Follows the window manager's _NET_ACTIVE_WINDOW on the root window, which also changes
// when the desktop is clicked (to the desktop's window, or to none), where the focus alone
// may not move. Works only on X11 (xcb); elsewhere available() is false and nothing comes.
class ActiveWindowWatcher final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `changed` hears every change of the property.
    explicit ActiveWindowWatcher(std::function<void()> changed, QObject* parent = nullptr);
    ~ActiveWindowWatcher() override;

    bool available() const { return m_connection != nullptr; }

    // The window the property names now: 0 for none, or when it cannot be read.
    uint32_t activeWindow() const;
    // The property names a window this process made: one of its windows, or one it has just
    // destroyed (a closed sheet) that the window manager has not replaced yet.
    bool activeIsOurs() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void* m_connection = nullptr;  // xcb_connection_t, Qt's own
    uint32_t m_root = 0;
    uint32_t m_atom = 0;
    // The X server gives each client its window ids from a range of its own.
    uint32_t m_idBase = 0, m_idMask = 0;
    std::function<void()> m_changed;
};

// Hears every press of a mouse button (left, middle, right) anywhere on the X display, from
// the X server's raw input events, which reach every client that asks for them: a press
// outside our windows on the empty desktop, where the window manager moves neither the focus
// nor the active window (GNOME's), is seen here. Only on X11 (xcb) with XInput 2.
class OutsidePressWatcher final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `pressedOutside` hears each press whose pointer is over no window of this process.
    explicit OutsidePressWatcher(std::function<void()> pressedOutside, QObject* parent = nullptr);
    ~OutsidePressWatcher() override;

    bool available() const { return m_connection != nullptr; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pointer is over one of this process's top-level windows (or their frames).
    bool pointerOverOwnWindow() const;
    // The press of server time `time` reached none of our windows.
    void judge(uint32_t time);

    void* m_connection = nullptr;  // xcb_connection_t, Qt's own
    uint32_t m_root = 0;
    uint8_t m_opcode = 0;         // XInput's major opcode
    uint32_t m_lastOwnPress = 0;  // server time of the last press one of our windows got
    std::function<void()> m_pressedOutside;
};

}  // namespace brisolo
