#include "ui/targetmodels.h"

#include "memory/formatbytes.h"
#include "ui/viewrules.h"

namespace brisolo {

TargetRows::TargetRows(Cleaner* cleaner, QObject* parent)
    : QAbstractListModel(parent), m_cleaner(cleaner) {}

int TargetRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant TargetRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TargetRow& row = m_rows.at(index.row());
    switch (role) {
        case IdRole:
            return row.id;
        case Qt::DisplayRole:
        case NameRole:
            return row.name;
        case DetailRole:
            return row.detail;
        case BadgeRole:
            return row.badge;
        case SizeTextRole:
            return formatBytes(row.bytes, 1);
        case SelectedRole:
            return row.selected;
        case IconRole:
            return row.hasIcon ? QStringLiteral("image://appicon/%1").arg(row.id) : QString();
        case SectionRole:
            return section();
        case AccessibleRole:
            return QStringLiteral("%1, %2, %3")
                .arg(row.name, formatBytes(row.bytes, 1),
                     row.selected ? QStringLiteral("ausgewählt")
                                  : QStringLiteral("nicht ausgewählt"));
        default:
            return {};
    }
}

bool TargetRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != SelectedRole || !m_cleaner ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    flip(index.row(), value.toBool());
    return true;
}

Qt::ItemFlags TargetRows::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> TargetRows::roleNames() const {
    return {
        {IdRole, "targetId"}, {NameRole, "name"},         {DetailRole, "detail"},
        {BadgeRole, "badge"}, {SizeTextRole, "sizeText"}, {SelectedRole, "selected"},
        {IconRole, "icon"},   {SectionRole, "section"},   {AccessibleRole, "accessibleName"},
    };
}

void TargetRows::selectAll(bool selected) {
    for (int i = 0; i < count(); ++i) flip(i, selected);
}

void TargetRows::flip(int index, bool selected) {
    m_flipping = index;
    write(index, selected);
    m_flipping.reset();
}

void TargetRows::sync() {
    const int n = sourceCount();
    if (m_flipping && n == count()) {
        const int i = *m_flipping;
        TargetRow row = readRow(i);
        if (row != m_rows.at(i)) {
            m_rows[i] = std::move(row);
            emit dataChanged(index(i), index(i));
        }
        return;
    }
    QList<TargetRow> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows.append(readRow(i));
    const bool sameIds =
        rows.size() == m_rows.size() &&
        std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                   [](const TargetRow& a, const TargetRow& b) { return a.id == b.id; });
    if (!sameIds) {
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (countChanges) emit countChanged();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i)) continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
}

AppListModel::AppListModel(Cleaner* cleaner, QObject* parent) : TargetRows(cleaner, parent) {
    if (cleaner) connect(cleaner, &Cleaner::targetsChanged, this, &AppListModel::sync);
    sync();
}

int AppListModel::sourceCount() const {
    return m_cleaner ? static_cast<int>(m_cleaner->targets().size()) : 0;
}

TargetRow AppListModel::readRow(int index) const {
    const AppTarget& t = m_cleaner->targets().at(index);
    return {.id = t.id,
            .name = t.name,
            .detail = t.bundleID,
            .badge = {},
            .bytes = t.bytes,
            .selected = t.selected,
            .hasIcon = t.icon.has_value() && !t.icon->isNull()};
}

QString AppListModel::section() const {
    return QStringLiteral("Apps");
}

void AppListModel::write(int index, bool selected) {
    if (m_cleaner) m_cleaner->setTargetSelected(index, selected);
}

ServiceListModel::ServiceListModel(Cleaner* cleaner, QObject* parent)
    : TargetRows(cleaner, parent) {
    if (cleaner) connect(cleaner, &Cleaner::servicesChanged, this, &ServiceListModel::sync);
    sync();
}

int ServiceListModel::sourceCount() const {
    return m_cleaner ? static_cast<int>(m_cleaner->services().size()) : 0;
}

TargetRow ServiceListModel::readRow(int index) const {
    const ServiceTarget& s = m_cleaner->services().at(index);
    return {.id = s.id,
            .name = s.name,
            .detail = s.detail,
            .badge = s.isRoot ? QStringLiteral("System") : QString(),
            .bytes = s.bytes,
            .selected = s.selected,
            .hasIcon = false};
}

QString ServiceListModel::section() const {
    return QStringLiteral("Hintergrunddienste");
}

void ServiceListModel::write(int index, bool selected) {
    if (m_cleaner) m_cleaner->setServiceSelected(index, selected);
}

QHash<int, QByteArray> SheetRows::roleNames() const {
    const QList<QAbstractItemModel*> sources = sourceModels();
    return sources.isEmpty() ? QConcatenateTablesProxyModel::roleNames()
                             : sources.constFirst()->roleNames();
}

int SheetRows::sectionCount(const QString& section) const {
    int count = 0;
    for (const QAbstractItemModel* source : sourceModels()) {
        if (const auto* rows = qobject_cast<const TargetRows*>(source);
            rows && rows->count() > 0 &&
            rows->index(0).data(TargetRows::SectionRole).toString() == section)
            count += rows->count();
    }
    return count;
}

SheetModel::SheetModel(Cleaner* cleaner, QObject* parent)
    : QObject(parent), m_cleaner(cleaner), m_apps(cleaner), m_services(cleaner) {
    m_rows.addSourceModel(&m_apps);
    m_rows.addSourceModel(&m_services);
    if (cleaner) {
        connect(cleaner, &Cleaner::targetsChanged, this, &SheetModel::selectionChanged);
        connect(cleaner, &Cleaner::servicesChanged, this, &SheetModel::selectionChanged);
    }
}

QString SheetModel::summary() const {
    if (!m_cleaner) return selectionSummary({}, {});
    return selectionSummary(m_cleaner->targets(), m_cleaner->services());
}

bool SheetModel::hasSelection() const {
    return m_cleaner && m_cleaner->hasSelection();
}

void SheetModel::selectAll(bool selected) {
    m_apps.selectAll(selected);
    m_services.selectAll(selected);
}

}  // namespace brisolo
