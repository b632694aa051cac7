#include "ui/viewrules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "memory/formatbytes.h"
#include "platform/saturating.h"

namespace brisolo {

QString pressureCaption(int64_t pressure) {
    switch (pressure) {
        case 4:
            return QStringLiteral("SPEICHERDRUCK KRITISCH");
        case 2:
            return QStringLiteral("SPEICHERDRUCK ERHÖHT");
        default:
            return QStringLiteral("SPEICHERDRUCK NORMAL");
    }
}

Tint pressureTint(const MemSnapshot& now) {
    const double share = now.total == 0 ? 0.0 : now.usedFraction();
    if (now.pressure > 3) return Tint::red;
    if (now.total != 0 && share > 0.9) return Tint::red;
    if (now.pressure >= 2) return Tint::orange;
    if (now.total != 0 && share > 0.75) return Tint::orange;
    return Tint::green;
}

QString remainingText(int64_t eta) {
    if (eta <= 0) return QStringLiteral("gleich fertig");
    return QStringLiteral("noch ca. %1 s").arg(eta);
}

uint64_t freedAmount(const std::optional<MemSnapshot>& before,
                     const std::optional<MemSnapshot>& after) {
    if (!before || !after) return 0;
    const uint64_t ub = before->used();
    const uint64_t ua = after->used();
    return ua < ub ? ub - ua : 0;
}

QString selectionSummary(const QList<AppTarget>& targets, const QList<ServiceTarget>& services) {
    int64_t count = 0;
    uint64_t bytes = 0;
    // Stops at the largest count instead of wrapping round to a small one.
    const auto add = [&](uint64_t more) {
        ++count;
        bytes = saturatingAdd(bytes, more);
    };
    for (const AppTarget& t : targets)
        if (t.selected) add(t.bytes);
    for (const ServiceTarget& s : services)
        if (s.selected) add(s.bytes);
    return QStringLiteral("%1 ausgewählt · ").arg(count) + brisolo::formatBytes(bytes, 1);
}

std::array<double, 4> segmentWidths(const MemSnapshot& snap, double width) {
    const double d = std::max(static_cast<double>(snap.total), 1.0);
    const auto part = [&](uint64_t bytes) {
        const double w = static_cast<double>(bytes) * width / d;
        return std::isfinite(w) ? std::max(0.0, w) : 0.0;
    };
    return {part(snap.app), part(snap.wired), part(snap.compressed), part(snap.cached)};
}

double ringExtent(double fraction) {
    if (std::isnan(fraction)) return 0.004;
    return std::max(std::min(fraction, 1.0), 0.004);
}

uint64_t bytesFromDouble(double amount) {
    if (!(amount > 0.0)) return 0;  // NaN too
    // 2^64 itself is the first double past the range.
    if (amount >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(amount);
}

QString ViewRules::formatTotal(double total) {
    return brisolo::formatTotal(bytesFromDouble(total));
}

QString ViewRules::formatBytes(double amount, int decimals) {
    return brisolo::formatBytes(bytesFromDouble(amount), decimals);
}

QString ViewRules::pressureCaption(int pressure) {
    return brisolo::pressureCaption(pressure);
}

QColor ViewRules::pressureColor(const MemReading& now) {
    return tintColor(pressureTint(now.snapshot()));
}

QString ViewRules::remainingText(qint64 eta) {
    return brisolo::remainingText(eta);
}

namespace {

std::optional<MemSnapshot> reading(const QVariant& value) {
    if (!value.canConvert<MemReading>() || !value.isValid()) return std::nullopt;
    return value.value<MemReading>().snapshot();
}

}  // namespace

double ViewRules::freedAmount(const QVariant& before, const QVariant& after) {
    return static_cast<double>(brisolo::freedAmount(reading(before), reading(after)));
}

QVariantList ViewRules::segmentWidths(const MemReading& snap, double width) {
    QVariantList list;
    for (const double w : brisolo::segmentWidths(snap.snapshot(), width)) list.append(w);
    return list;
}

double ViewRules::ringExtent(double fraction) {
    return brisolo::ringExtent(fraction);
}

}  // namespace brisolo
