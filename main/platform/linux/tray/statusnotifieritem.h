#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <functional>
#include <initializer_list>

#include "platform/linux/tray/dbusmenu.h"
#include "platform/linux/tray/dbustypes.h"
#include "platform/linux/tray/deferral.h"

class QDBusServiceWatcher;

namespace brisolo::linux_backend {

// The item as the freedesktop StatusNotifierItem protocol describes it, with the Ayatana
// label beside the icon: exported on the session bus and registered with the panel's
// watcher, again whenever the watcher changes hands or drops the item.
class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(brisolo::linux_backend::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(brisolo::linux_backend::SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(brisolo::linux_backend::SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(brisolo::linux_backend::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

public:
    static inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static constexpr char kItemPath[] = "/StatusNotifierItem";
    static constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
    static inline const QString kMenuPath = QStringLiteral("/MenuBar");

    // A watcher that drops the item again soon after it took it is asked again only after
    // a pause that doubles each time, from the first up to the longest; a registration
    // that lasts kSettled starts over.
    static constexpr std::chrono::seconds kFirstPause{1};
    static constexpr std::chrono::seconds kLongestPause{60};
    static constexpr std::chrono::seconds kSettled{30};

    // `id` is the item's stable name for the host's settings; `defer` runs the pauses
    // (a real timer when empty).
    StatusNotifierItem(QDBusConnection bus, QString id, Deferral defer = {},
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Exports the item and the menu and registers with the watcher; false when the bus
    // refused the objects or the name.
    bool start();

    // True while a watcher has accepted the item. The callback hears the first answer and
    // every change after it.
    bool registered() const { return m_registered; }
    void onRegisteredChanged(std::function<void(bool)> callback) {
        m_registeredChanged = std::move(callback);
    }
    void onActivate(std::function<void(int x, int y)> callback) {
        m_activate = std::move(callback);
    }
    void onContextMenu(std::function<void(int x, int y)> callback) {
        m_contextMenu = std::move(callback);
    }

    DBusMenu& dbusMenu() { return m_menu; }

    // The label, its widest form and the hover text; signals go out only for what changed.
    void setLabel(const QString& label, const QString& guide, const SniToolTip& toolTip);
    void setIcon(const SniPixmaps& pixmaps);
    // An icon by name from the folder `themePath`, which hosts prefer to the images; given
    // before start(), as hosts read it once.
    void setIconName(const QString& name, const QString& themePath);

    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return m_id; }
    QString title() const { return QStringLiteral("Brisolo"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }
    bool itemIsMenu() const { return false; }
    QString iconName() const { return m_iconName; }
    QString iconThemePath() const { return m_iconThemePath; }
    SniPixmaps iconPixmap() const { return m_icon; }
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return m_toolTip; }
    QString label() const { return m_label; }
    QString labelGuide() const { return m_labelGuide; }
    uint orderingIndex() const { return 0; }

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

private slots:
    // The watcher's StatusNotifierItemUnregistered: ours when it names our bus name or our
    // connection, with or without the object path.
    void watcherDropped(const QString& service);

signals:
    // Declared for the introspection data hosts read; sent by sendSignals().
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // One of the item's signals, with its text arguments; a few are sent in their order.
    struct ItemSignal {
        const char* member;
        QStringList arguments = {};
    };
    void sendSignals(std::initializer_list<ItemSignal> signals_);
    void registerWithWatcher();
    void setRegistered(bool registered);

    QDBusConnection m_bus;
    QString m_id;
    QString m_service;
    DBusMenu m_menu;
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_exported = false;
    bool m_registered = false;
    bool m_decided = false;
    quint64 m_attempt = 0;  // replies to older attempts are stale
    Deferral m_defer;
    int m_drops = 0;          // drops in a row, each soon after the registration before it
    quint64 m_dropEpoch = 0;  // a settling check from before a later drop is stale
    SniPixmaps m_icon;
    QString m_iconName, m_iconThemePath;
    SniToolTip m_toolTip;
    QString m_label, m_labelGuide;
    std::function<void(bool)> m_registeredChanged;
    std::function<void(int, int)> m_activate, m_contextMenu;
};

}  // namespace brisolo::linux_backend
