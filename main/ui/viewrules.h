#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

#include "discovery/apptargets.h"
#include "discovery/servicetargets.h"
#include "engine/memreading.h"
#include "memory/memsnapshot.h"
#include "ui/palette.h"

namespace brisolo {

// The caption under the gauge, by the exact pressure level.
QString pressureCaption(int64_t pressure);

// The accent of a reading: red, orange or green by pressure level and share of use.
Tint pressureTint(const MemSnapshot& now);

// "gleich fertig" once nothing is left, else the whole seconds still expected.
QString remainingText(int64_t eta);

// Used memory given back by a run; 0 without both readings or without a reduction.
uint64_t freedAmount(const std::optional<MemSnapshot>& before,
                     const std::optional<MemSnapshot>& after);

// "n ausgewählt · size" over the ticked applications and services.
QString selectionSummary(const QList<AppTarget>& targets, const QList<ServiceTarget>& services);

// Widths of the apps, system, compressed and cache segments in a bar `width` wide; not
// normalised, the bar's clip cuts what runs past its end.
std::array<double, 4> segmentWidths(const MemSnapshot& snap, double width);

// The share of the ring's circle that is drawn: clamped to 1, never below a short stub.
double ringExtent(double fraction);

// Byte counts reach QML as doubles: exact up to 2^53, and beyond that far finer than any
// text shows; this brings one back, saturating at both ends.
uint64_t bytesFromDouble(double amount);

// The rules above for the views.
class ViewRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString formatBytes(double amount, int decimals);
    // The total as the panel's tooltip writes it too.
    Q_INVOKABLE static QString formatTotal(double total);
    Q_INVOKABLE static QString pressureCaption(int pressure);
    Q_INVOKABLE static QColor pressureColor(const brisolo::MemReading& now);
    Q_INVOKABLE static QString remainingText(qint64 eta);
    // `before` and `after` are readings or undefined.
    Q_INVOKABLE static double freedAmount(const QVariant& before, const QVariant& after);
    Q_INVOKABLE static QVariantList segmentWidths(const brisolo::MemReading& snap, double width);
    Q_INVOKABLE static double ringExtent(double fraction);
};

}  // namespace brisolo
