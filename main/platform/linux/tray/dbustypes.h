#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace brisolo::linux_backend {

// One image of an item's icon: ARGB32 pixels in network byte order, row after row.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using SniPixmaps = QList<SniPixmap>;

// The hover text of an item: icon name, icon images, title and body text.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};

// One node of a menu layout with its properties and its children.
struct MenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayoutItem> children;
};

// The properties of one menu entry, and the names of those removed.
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
struct MenuItemPropertyNames {
    int id = 0;
    QStringList names;
};

// One event of a batch sent by a host.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& out, const MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& out, const MenuItemPropertyNames& item);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemPropertyNames& item);
QDBusArgument& operator<<(QDBusArgument& out, const MenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuEvent& event);

// Makes the types above known to QtDBus; safe to call more than once.
void registerTrayDBusTypes();

}  // namespace brisolo::linux_backend

Q_DECLARE_METATYPE(brisolo::linux_backend::SniPixmap)
Q_DECLARE_METATYPE(brisolo::linux_backend::SniToolTip)
Q_DECLARE_METATYPE(brisolo::linux_backend::MenuLayoutItem)
Q_DECLARE_METATYPE(brisolo::linux_backend::MenuItemProperties)
Q_DECLARE_METATYPE(brisolo::linux_backend::MenuItemPropertyNames)
Q_DECLARE_METATYPE(brisolo::linux_backend::MenuEvent)
