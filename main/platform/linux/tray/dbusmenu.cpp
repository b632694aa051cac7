#include "platform/linux/tray/dbusmenu.h"

#include <QDBusError>
#include <QTimer>
#include <algorithm>

namespace brisolo::linux_backend {

namespace {

// Far beyond any host: a menu of a few entries and the dozen properties of the protocol.
constexpr qsizetype kMaxIds = 256;
constexpr qsizetype kMaxNames = 64;
constexpr qsizetype kMaxText = 256;  // an event id, a property name, a string of event data

bool shortText(const QString& text) {
    return text.size() <= kMaxText;
}

// Event data is ignored; only small plain values are taken at all.
bool smallData(const QDBusVariant& data) {
    const QVariant& value = data.variant();
    if (value.metaType() == QMetaType::fromType<QString>()) return shortText(value.toString());
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return value.toByteArray().size() <= kMaxText;
    return !value.isValid() || value.metaType() == QMetaType::fromType<int>() ||
           value.metaType() == QMetaType::fromType<uint>() ||
           value.metaType() == QMetaType::fromType<bool>() ||
           value.metaType() == QMetaType::fromType<qlonglong>() ||
           value.metaType() == QMetaType::fromType<qulonglong>() ||
           value.metaType() == QMetaType::fromType<double>();
}

}  // namespace

DBusMenu::DBusMenu(QObject* parent) : QObject(parent) {
    registerTrayDBusTypes();
}

void DBusMenu::fail(const QString& message) {
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, message);
}

bool DBusMenu::bounded(const QStringList& names, qsizetype ids) {
    if (ids <= kMaxIds && names.size() <= kMaxNames &&
        std::all_of(names.cbegin(), names.cend(), shortText))
        return true;
    fail(QStringLiteral("Argument too large"));
    return false;
}

void DBusMenu::setCallbacks(std::function<void()> aboutToShow, std::function<void(int)> triggered) {
    m_aboutToShow = std::move(aboutToShow);
    m_triggered = std::move(triggered);
}

void DBusMenu::setEntries(const QList<StatusMenuEntry>& entries) {
    m_entries = entries;
    emit LayoutUpdated(++m_revision, 0);
}

void DBusMenu::setChecked(int entryId, bool checked) {
    for (int i = 0; i < m_entries.size(); ++i) {
        StatusMenuEntry& entry = m_entries[i];
        if (entry.id != entryId || entry.id == 0 || !entry.checkable || entry.checked == checked)
            continue;
        entry.checked = checked;
        m_changed = true;
        const int id = i + 1;
        emit ItemsPropertiesUpdated({{id, properties(id, {QStringLiteral("toggle-state")})}}, {});
    }
}

QVariantMap DBusMenu::properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        const StatusMenuEntry& entry = m_entries[id - 1];
        if (entry.id == 0) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), entry.label);
            all.insert(QStringLiteral("enabled"), true);
            all.insert(QStringLiteral("visible"), true);
            if (entry.checkable) {
                all.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
                all.insert(QStringLiteral("toggle-state"), entry.checked ? 1 : 0);
            }
            if (!entry.shortcut.isEmpty())
                all.insert(QStringLiteral("shortcut"),
                           QVariant::fromValue(QList<QStringList>{{entry.shortcut}}));
        }
    }
    if (names.isEmpty()) return all;
    QVariantMap chosen;
    for (const QString& name : names)
        if (const auto it = all.constFind(name); it != all.cend()) chosen.insert(name, *it);
    return chosen;
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         MenuLayoutItem& layout) {
    if (!bounded(propertyNames)) return 0;
    if (!known(parentId)) {
        fail(QStringLiteral("Unknown menu id"));
        return 0;
    }
    layout = {parentId, properties(parentId, propertyNames), {}};
    if (parentId == 0 && recursionDepth != 0)
        for (int id = 1; id <= m_entries.size(); ++id)
            layout.children << MenuLayoutItem{id, properties(id, propertyNames), {}};
    return m_revision;
}

QList<MenuItemProperties> DBusMenu::GetGroupProperties(const QList<int>& ids,
                                                       const QStringList& propertyNames) {
    QList<MenuItemProperties> result;
    if (!bounded(propertyNames, ids.size())) return result;
    if (ids.isEmpty()) {
        for (int id = 0; id <= m_entries.size(); ++id)
            result << MenuItemProperties{id, properties(id, propertyNames)};
        return result;
    }
    for (const int id : ids)
        if (known(id)) result << MenuItemProperties{id, properties(id, propertyNames)};
    return result;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    if (!bounded({name})) return QDBusVariant(QVariant(0));
    const QVariantMap found = known(id) ? properties(id, {name}) : QVariantMap{};
    if (found.isEmpty()) {
        fail(QStringLiteral("Unknown menu id or property"));
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(found.first());
}

void DBusMenu::activate(int id, const QString& eventId) {
    if (eventId != QLatin1String("clicked") || id <= 0 || !known(id)) return;
    const int entryId = m_entries[id - 1].id;
    if (entryId == 0 || !m_triggered) return;
    // After the reply: an action may quit the program or take its time.
    QTimer::singleShot(0, this, [this, entryId] {
        if (m_triggered) m_triggered(entryId);
    });
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant& data, uint) {
    if (!bounded({eventId})) return;
    if (!smallData(data)) {
        fail(QStringLiteral("Argument too large"));
        return;
    }
    if (!known(id)) {
        fail(QStringLiteral("Unknown menu id"));
        return;
    }
    activate(id, eventId);
}

QList<int> DBusMenu::EventGroup(const QList<MenuEvent>& events) {
    QList<int> errors;
    if (!bounded({}, events.size())) return errors;
    for (const MenuEvent& event : events) {
        if (!shortText(event.eventId) || !smallData(event.data)) {
            errors << event.id;
            continue;
        }
        if (known(event.id))
            activate(event.id, event.eventId);
        else
            errors << event.id;
    }
    return errors;
}

bool DBusMenu::prepare() {
    m_changed = false;
    if (m_aboutToShow) m_aboutToShow();
    return m_changed;
}

bool DBusMenu::AboutToShow(int id) {
    if (!known(id)) {
        fail(QStringLiteral("Unknown menu id"));
        return false;
    }
    return prepare();
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> valid;
    if (!bounded({}, ids.size())) return valid;
    for (const int id : ids) (known(id) ? valid : idErrors) << id;
    if (valid.isEmpty() || !prepare()) return {};
    return valid;
}

}  // namespace brisolo::linux_backend
