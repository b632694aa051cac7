#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QConcatenateTablesProxyModel>
#include <QList>
#include <QPointer>
#include <optional>

#include "engine/cleaner.h"

namespace brisolo {

// One row of the sheet, the same for applications and services.
struct TargetRow {
    int32_t id = 0;
    QString name;
    QString detail;
    QString badge;
    uint64_t bytes = 0;
    bool selected = false;
    bool hasIcon = false;

    bool operator==(const TargetRow&) const = default;
};

// One of the Cleaner's two candidate lists as rows with roles. A flip of one element is one
// dataChanged of that row; a list replaced by another id sequence is a reset.
class TargetRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DetailRole,
        BadgeRole,
        SizeTextRole,
        SelectedRole,
        IconRole,  // image source, empty for the gear symbol
        SectionRole,
        AccessibleRole,
    };
    Q_ENUM(Role)

    int count() const { return static_cast<int>(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Sets `selected` on every element, one write each, first to last.
    void selectAll(bool selected);

signals:
    void countChanged();

protected:
    TargetRows(Cleaner* cleaner, QObject* parent);
    // Reads the rows again and tells the views what changed; after a flip of ours, only the
    // flipped row.
    void sync();

    QPointer<Cleaner> m_cleaner;

private:
    // The Cleaner's list: its length, one element as a row, one element's selection written.
    virtual int sourceCount() const = 0;
    virtual TargetRow readRow(int index) const = 0;
    virtual void write(int index, bool selected) = 0;
    virtual QString section() const = 0;

    void flip(int index, bool selected);

    QList<TargetRow> m_rows;
    std::optional<int> m_flipping;  // the element being written by flip
};

// `targets` of the Cleaner.
class AppListModel : public TargetRows {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit AppListModel(Cleaner* cleaner, QObject* parent = nullptr);

private:
    int sourceCount() const override;
    TargetRow readRow(int index) const override;
    void write(int index, bool selected) override;
    QString section() const override;
};

// `services` of the Cleaner.
class ServiceListModel : public TargetRows {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit ServiceListModel(Cleaner* cleaner, QObject* parent = nullptr);

private:
    int sourceCount() const override;
    TargetRow readRow(int index) const override;
    void write(int index, bool selected) override;
    QString section() const override;
};

// Applications, then services, in one list with the rows' roles.
class SheetRows : public QConcatenateTablesProxyModel {
    Q_OBJECT

public:
    using QConcatenateTablesProxyModel::QConcatenateTablesProxyModel;
    QHash<int, QByteArray> roleNames() const override;

    // The rows of one section ("Apps" or "Hintergrunddienste"), for its header.
    Q_INVOKABLE int sectionCount(const QString& section) const;
};

// What the sheet shows of a Cleaner: both lists, both in one scrolling list, and the
// selection's summary.
class SheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window's host")
    Q_PROPERTY(brisolo::TargetRows* apps READ apps CONSTANT)
    Q_PROPERTY(brisolo::TargetRows* services READ services CONSTANT)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString summary READ summary NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    explicit SheetModel(Cleaner* cleaner, QObject* parent = nullptr);

    TargetRows* apps() { return &m_apps; }
    TargetRows* services() { return &m_services; }
    QAbstractItemModel* rows() { return &m_rows; }
    QString summary() const;
    bool hasSelection() const;

    // "Alle" and "Keine".
    Q_INVOKABLE void selectAll(bool selected);

signals:
    void selectionChanged();

private:
    QPointer<Cleaner> m_cleaner;
    AppListModel m_apps;
    ServiceListModel m_services;
    SheetRows m_rows;
};

}  // namespace brisolo
