#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/activewindow.h"
#include "platform/linux/x11atoms.h"

namespace brisolo {

namespace {

// Long enough for Qt to deliver the press of the same click to our window.
constexpr std::chrono::milliseconds kPressSettle{100};

xcb_connection_t* qtConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    return linux_backend::X11Atoms<1>(connection, {name})[0];
}

xcb_window_t rootOf(xcb_connection_t* connection) {
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// XInput's two requests the press watcher needs, sent here: libxcb-xinput, which would
// send them, is one more library for the window to load, and Qt keeps its own copy inside.
// The types and constants come from its header alone.
xcb_extension_t xinputExtension{"XInputExtension", 0};

// The event mask this client has selected on `window` for all devices, 0 when none or
// unknown.
uint32_t selectedForAllDevices(xcb_connection_t* connection, xcb_window_t window) {
    xcb_input_xi_get_selected_events_request_t request{};
    request.window = window;
    iovec parts[3] = {{}, {}, {&request, sizeof request}};
    const xcb_protocol_request_t info{1, &xinputExtension, XCB_INPUT_XI_GET_SELECTED_EVENTS, 0};
    const unsigned int sequence =
        xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &info);
    auto* reply = static_cast<xcb_input_xi_get_selected_events_reply_t*>(
        xcb_wait_for_reply(connection, sequence, nullptr));
    if (!reply) return 0;
    // Each mask: its head, then mask_len words; all within the reply's own length.
    const auto* at = reinterpret_cast<const uint8_t*>(reply + 1);
    const uint8_t* const end =
        reinterpret_cast<const uint8_t*>(reply) + 32 + 4 * size_t{reply->length};
    uint32_t mask = 0;
    for (uint16_t i = 0; i < reply->num_masks; ++i) {
        xcb_input_event_mask_t head;
        if (end - at < static_cast<ptrdiff_t>(sizeof head)) break;
        std::memcpy(&head, at, sizeof head);
        at += sizeof head;
        if (end - at < 4 * ptrdiff_t{head.mask_len}) break;
        if (head.deviceid == XCB_INPUT_DEVICE_ALL && head.mask_len > 0) {
            uint32_t word;
            std::memcpy(&word, at, sizeof word);
            mask |= word;
        }
        at += 4 * size_t{head.mask_len};
    }
    std::free(reply);
    return mask;
}

void selectForAllDevices(xcb_connection_t* connection, xcb_window_t window, uint32_t mask) {
    struct {
        xcb_input_xi_select_events_request_t request;
        xcb_input_event_mask_t head;
        uint32_t mask;
    } message{};
    message.request.window = window;
    message.request.num_mask = 1;
    message.head = {XCB_INPUT_DEVICE_ALL, 1};
    message.mask = mask;
    iovec parts[3] = {{}, {}, {&message, sizeof message}};
    const xcb_protocol_request_t info{1, &xinputExtension, XCB_INPUT_XI_SELECT_EVENTS, 1};
    xcb_send_request(connection, 0, parts + 2, &info);
}

}  // namespace

void activateOnX11(QWindow& window) {
    xcb_connection_t* connection = qtConnection();
    if (!connection) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = intern(connection, "_NET_ACTIVE_WINDOW");
    // Source indication 2 (a pager), the current time, no window of ours active yet.
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

ActiveWindowWatcher::ActiveWindowWatcher(std::function<void()> changed, QObject* parent)
    : QObject(parent), m_changed(std::move(changed)) {
    xcb_connection_t* connection = qtConnection();
    if (!connection) return;
    m_connection = connection;
    m_root = rootOf(connection);
    m_atom = intern(connection, "_NET_ACTIVE_WINDOW");
    const xcb_setup_t* setup = xcb_get_setup(connection);
    m_idBase = setup->resource_id_base;
    m_idMask = setup->resource_id_mask;
    // Event masks are per client: Qt's own selection on the root is kept, ours added.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, m_root), nullptr);
    const uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    qGuiApp->installNativeEventFilter(this);
}

ActiveWindowWatcher::~ActiveWindowWatcher() {
    if (m_connection && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

uint32_t ActiveWindowWatcher::activeWindow() const {
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    if (!connection) return 0;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, m_root, m_atom, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    uint32_t window = 0;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_WINDOW &&
        xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&window, xcb_get_property_value(reply), 4);
    std::free(reply);
    return window;
}

bool ActiveWindowWatcher::activeIsOurs() const {
    const uint32_t window = activeWindow();
    return window != 0 && (window & ~m_idMask) == m_idBase;
}

bool ActiveWindowWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (property->window == m_root && property->atom == m_atom && m_changed) m_changed();
    return false;  // Qt needs the root's property changes too
}

OutsidePressWatcher::OutsidePressWatcher(std::function<void()> pressedOutside, QObject* parent)
    : QObject(parent), m_pressedOutside(std::move(pressedOutside)) {
    xcb_connection_t* connection = qtConnection();
    if (!connection) return;
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xinputExtension);
    if (!extension || !extension->present) return;
    // Raw events reach every client that selects them on the root, even while another
    // client holds a grab, from XInput 2.1 on (Qt has already said which version it speaks).
    xcb_window_t root = rootOf(connection);
    // The selection is per client, window and device: Qt's own on the root (device
    // hotplugs) is kept, ours added.
    selectForAllDevices(
        connection, root,
        selectedForAllDevices(connection, root) | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
    xcb_flush(connection);
    m_connection = connection;
    m_root = root;
    m_opcode = extension->major_opcode;
    qGuiApp->installNativeEventFilter(this);
    qGuiApp->installEventFilter(this);
}

OutsidePressWatcher::~OutsidePressWatcher() {
    if (!m_connection || !qGuiApp) return;
    qGuiApp->removeNativeEventFilter(this);
    qGuiApp->removeEventFilter(this);
}

bool OutsidePressWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QWindow*>(watched))
        m_lastOwnPress = static_cast<uint32_t>(static_cast<QMouseEvent*>(event)->timestamp());
    return QObject::eventFilter(watched, event);
}

void OutsidePressWatcher::judge(uint32_t time) {
    // Ours got it (the server's clock wraps: compared as a difference).
    if (static_cast<int32_t>(m_lastOwnPress - time) >= 0) return;
    if (pointerOverOwnWindow()) return;
    if (m_pressedOutside) m_pressedOutside();
}

bool OutsidePressWatcher::pointerOverOwnWindow() const {
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_root), nullptr);
    if (!pointer) return true;  // unknown: not a reason to end
    const xcb_window_t under = pointer->child;
    std::free(pointer);
    if (under == XCB_WINDOW_NONE) return false;  // the bare root
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (!window->handle() || !window->isVisible()) continue;
        // Up to the root's child: the window manager's frame around ours, or ours.
        auto id = static_cast<xcb_window_t>(window->winId());
        for (int depth = 0; depth < 8 && id != XCB_WINDOW_NONE; ++depth) {
            if (id == under) return true;
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
            const xcb_window_t parent = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
            std::free(tree);
            if (parent == m_root) break;
            id = parent;
        }
    }
    return false;
}

bool OutsidePressWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return false;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != m_opcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
    // Left, middle and right; the wheel's steps are buttons too, and no reason to end.
    if (press->detail < 1 || press->detail > 3) return false;
    // The raw event comes before the press our window may get for it, and the pointer may
    // have moved on since (a drag): judged once Qt has handed that press out.
    const uint32_t time = press->time;
    QTimer::singleShot(kPressSettle, this, [this, time] { judge(time); });
    return false;
}

}  // namespace brisolo
