#pragma once

#include <QMetaType>
#include <QString>

#include "discovery/apptargets.h"
#include "discovery/servicetargets.h"

namespace brisolo {

// One offered application as QML reads it; the icon stays on the C++ side.
class AppEntry {
    Q_GADGET
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString bundleID READ bundleID CONSTANT)
    Q_PROPERTY(bool hasIcon READ hasIcon CONSTANT)
    Q_PROPERTY(double bytes READ bytes CONSTANT)
    Q_PROPERTY(bool selected READ selected CONSTANT)

public:
    AppEntry() = default;
    explicit AppEntry(const AppTarget& target) : m_target(target) {}

    int id() const { return m_target.id; }
    QString name() const { return m_target.name; }
    QString bundleID() const { return m_target.bundleID; }
    bool hasIcon() const { return m_target.icon.has_value(); }
    double bytes() const { return static_cast<double>(m_target.bytes); }
    bool selected() const { return m_target.selected; }

private:
    AppTarget m_target;
};

// One offered background service as QML reads it.
class ServiceEntry {
    Q_GADGET
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString detail READ detail CONSTANT)
    Q_PROPERTY(bool isRoot READ isRoot CONSTANT)
    Q_PROPERTY(double bytes READ bytes CONSTANT)
    Q_PROPERTY(bool selected READ selected CONSTANT)

public:
    ServiceEntry() = default;
    explicit ServiceEntry(const ServiceTarget& target) : m_target(target) {}

    int id() const { return m_target.id; }
    QString name() const { return m_target.name; }
    QString detail() const { return m_target.detail; }
    bool isRoot() const { return m_target.isRoot; }
    double bytes() const { return static_cast<double>(m_target.bytes); }
    bool selected() const { return m_target.selected; }

private:
    ServiceTarget m_target;
};

}  // namespace brisolo

Q_DECLARE_METATYPE(brisolo::AppEntry)
Q_DECLARE_METATYPE(brisolo::ServiceEntry)
