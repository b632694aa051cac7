#include "platform/linux/tray/statusnotifieritem.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace brisolo::linux_backend {

namespace {

bool sameImages(const SniPixmaps& a, const SniPixmaps& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].bytes != b[i].bytes)
            return false;
    return true;
}

bool sameToolTip(const SniToolTip& a, const SniToolTip& b) {
    return a.iconName == b.iconName && a.title == b.title && a.text == b.text &&
           sameImages(a.pixmaps, b.pixmaps);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, Deferral defer,
                                       QObject* parent)
    : QObject(parent),
      m_bus(std::move(bus)),
      m_id(std::move(id)),
      m_service(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(::getpid())),
      m_defer(defer ? std::move(defer) : timerDeferral(this)) {
    registerTrayDBusTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!m_exported) return;
    m_bus.unregisterObject(QLatin1String(kItemPath));
    m_bus.unregisterObject(kMenuPath);
    m_bus.unregisterService(m_service);
}

bool StatusNotifierItem::start() {
    if (m_exported) return true;
    if (!m_bus.isConnected()) return false;
    const auto options =
        QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties;
    if (!m_bus.registerObject(QLatin1String(kItemPath), this, options)) return false;
    if (!m_bus.registerObject(kMenuPath, &m_menu, options) || !m_bus.registerService(m_service)) {
        m_bus.unregisterObject(QLatin1String(kItemPath));
        m_bus.unregisterObject(kMenuPath);
        return false;
    }
    m_exported = true;
    // A panel that restarts brings a new watcher, which knows nothing of us.
    m_watcher = new QDBusServiceWatcher(kWatcherService, m_bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                setRegistered(false);
                m_drops = 0;
                ++m_dropEpoch;
                if (!newOwner.isEmpty()) registerWithWatcher();
            });
    // A watcher may also drop the item by itself (GNOME's extension does, on errors of
    // its own): register again.
    m_bus.connect(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
                  QStringLiteral("StatusNotifierItemUnregistered"), this,
                  SLOT(watcherDropped(QString)));
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::watcherDropped(const QString& service) {
    const auto names = [&service](const QString& name) {
        return !name.isEmpty() && (service == name || service.startsWith(name + QLatin1Char('/')));
    };
    if (!names(m_service) && !names(m_bus.baseService())) return;
    const quint64 epoch = ++m_dropEpoch;
    if (m_drops++ == 0) {
        registerWithWatcher();
        return;
    }
    // Dropped again before it settled: the host will likely drop it again, so wait.
    const auto pause = std::min<std::chrono::milliseconds>(
        kFirstPause * (1 << std::min(m_drops - 2, 6)), kLongestPause);
    setRegistered(false);
    m_defer(pause, [this, epoch] {
        if (epoch == m_dropEpoch) registerWithWatcher();
    });
}

void StatusNotifierItem::registerWithWatcher() {
    const quint64 attempt = ++m_attempt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, attempt](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                // Whatever the watcher answers besides an error is of no interest.
                if (attempt != m_attempt) return;
                setRegistered(!reply->isError());
                if (reply->isError() || m_drops == 0) return;
                // Held for a while: a later drop is a new one, answered at once again.
                m_defer(kSettled, [this, epoch = m_dropEpoch] {
                    if (epoch == m_dropEpoch && m_registered) m_drops = 0;
                });
            });
}

void StatusNotifierItem::setRegistered(bool registered) {
    if (m_decided && registered == m_registered) return;
    m_decided = true;
    m_registered = registered;
    if (m_registeredChanged) m_registeredChanged(registered);
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide,
                                  const SniToolTip& toolTip) {
    const bool labelChanged = label != m_label || guide != m_labelGuide;
    const bool toolTipChanged = !sameToolTip(toolTip, m_toolTip);
    m_label = label;
    m_labelGuide = guide;
    m_toolTip = toolTip;
    // No watcher holds the item: nobody listens, and a host reads everything on registering.
    if (!m_registered) return;
    // Some hosts read the label again only on one of the standard signals.
    if (labelChanged)
        sendSignals({{"XAyatanaNewLabel", {m_label, m_labelGuide}}, {"NewToolTip"}});
    else if (toolTipChanged)
        sendSignals({{"NewToolTip"}});
}

void StatusNotifierItem::sendSignals(std::initializer_list<ItemSignal> signals_) {
    // Built and written out here with the connection's own libdbus handle: QtDBus would
    // wrap each message twice and hand it to its connection thread, which costs the agent
    // more than the rest of a refresh. libdbus guards its connections for several threads.
    // A connection without a handle could send nothing either way.
    auto* connection = static_cast<DBusConnection*>(m_bus.internalPointer());
    if (!connection) return;
    for (const ItemSignal& item : signals_) {
        DBusMessage* message = dbus_message_new_signal(kItemPath, kItemInterface, item.member);
        if (!message) continue;
        DBusMessageIter writer;
        dbus_message_iter_init_append(message, &writer);
        bool built = true;
        for (const QString& argument : item.arguments) {
            const QByteArray utf8 = argument.toUtf8();  // valid UTF-8, as D-Bus wants
            const char* text = utf8.constData();
            built = built && dbus_message_iter_append_basic(&writer, DBUS_TYPE_STRING, &text);
        }
        if (built) dbus_connection_send(connection, message, nullptr);
        dbus_message_unref(message);
    }
}

void StatusNotifierItem::setIcon(const SniPixmaps& pixmaps) {
    if (sameImages(pixmaps, m_icon)) return;
    m_icon = pixmaps;
    if (m_registered) sendSignals({{"NewIcon"}});
}

void StatusNotifierItem::setIconName(const QString& name, const QString& themePath) {
    if (name == m_iconName && themePath == m_iconThemePath) return;
    m_iconName = name;
    m_iconThemePath = themePath;
    if (m_registered) sendSignals({{"NewIcon"}});
}

void StatusNotifierItem::Activate(int x, int y) {
    if (m_activate) m_activate(x, y);
}

void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::ContextMenu(int x, int y) {
    if (m_contextMenu) m_contextMenu(x, y);
}

void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace brisolo::linux_backend
