#pragma once

#include <QMetaType>

#include "memory/memsnapshot.h"

namespace brisolo {

// A memory reading as QML reads it: byte counts as numbers, plus the derived values.
class MemReading {
    Q_GADGET
    Q_PROPERTY(double total READ total CONSTANT)
    Q_PROPERTY(double wired READ wired CONSTANT)
    Q_PROPERTY(double app READ app CONSTANT)
    Q_PROPERTY(double compressed READ compressed CONSTANT)
    Q_PROPERTY(double cached READ cached CONSTANT)
    Q_PROPERTY(double swapUsed READ swapUsed CONSTANT)
    Q_PROPERTY(int pressure READ pressure CONSTANT)
    Q_PROPERTY(double used READ used CONSTANT)
    Q_PROPERTY(double free READ free CONSTANT)
    Q_PROPERTY(double usedFraction READ usedFraction CONSTANT)

public:
    MemReading() = default;
    explicit MemReading(const MemSnapshot& snapshot) : m_snapshot(snapshot) {}

    // The reading itself, for C++ callers such as formatBytes.
    const MemSnapshot& snapshot() const { return m_snapshot; }

    double total() const { return static_cast<double>(m_snapshot.total); }
    double wired() const { return static_cast<double>(m_snapshot.wired); }
    double app() const { return static_cast<double>(m_snapshot.app); }
    double compressed() const { return static_cast<double>(m_snapshot.compressed); }
    double cached() const { return static_cast<double>(m_snapshot.cached); }
    double swapUsed() const { return static_cast<double>(m_snapshot.swapUsed); }
    int pressure() const { return static_cast<int>(m_snapshot.pressure); }
    double used() const { return static_cast<double>(m_snapshot.used()); }
    double free() const { return static_cast<double>(m_snapshot.free()); }
    double usedFraction() const { return m_snapshot.usedFraction(); }

private:
    MemSnapshot m_snapshot;
};

}  // namespace brisolo

Q_DECLARE_METATYPE(brisolo::MemReading)
