#pragma once

#include <QDBusContext>
#include <QObject>
#include <functional>

#include "platform/linux/tray/dbustypes.h"
#include "platform/statusitem.h"

namespace brisolo::linux_backend {

// A flat menu exported as com.canonical.dbusmenu, the menu protocol of status items.
// Menu ids are positions counted from 1; 0 is the root.
class DBusMenu : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenu(QObject* parent = nullptr);

    // `aboutToShow` runs before the host reads the menu; `triggered` gets the entry's id.
    void setCallbacks(std::function<void()> aboutToShow, std::function<void(int)> triggered);
    void setEntries(const QList<StatusMenuEntry>& entries);
    void setChecked(int entryId, bool checked);
    const QList<StatusMenuEntry>& entries() const { return m_entries; }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                brisolo::linux_backend::MenuLayoutItem& layout);
    Q_SCRIPTABLE QList<brisolo::linux_backend::MenuItemProperties> GetGroupProperties(
        const QList<int>& ids, const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data,
                            uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const QList<brisolo::linux_backend::MenuEvent>& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemsPropertiesUpdated(
        const QList<brisolo::linux_backend::MenuItemProperties>& updatedProps,
        const QList<brisolo::linux_backend::MenuItemPropertyNames>& removedProps);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

private:
    // An error reply to the host's call: the id or name it gave does not exist, or it asked
    // for more than any host needs.
    void fail(const QString& message);
    // Whether the host's lists and texts stay within what a real host ever sends; any process
    // on the session bus may call, and nothing it sends is kept.
    bool bounded(const QStringList& names, qsizetype ids = 0);
    bool known(int id) const { return id >= 0 && id <= m_entries.size(); }
    QVariantMap properties(int id, const QStringList& names) const;
    // Runs the owner's hook; true when it changed a check mark.
    bool prepare();
    void activate(int id, const QString& eventId);

    QList<StatusMenuEntry> m_entries;
    uint m_revision = 1;
    bool m_changed = false;
    std::function<void()> m_aboutToShow;
    std::function<void(int)> m_triggered;
};

}  // namespace brisolo::linux_backend
