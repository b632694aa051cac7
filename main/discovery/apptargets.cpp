#include "discovery/apptargets.h"

#include <QPainter>
#include <algorithm>

#include "memory/memory.h"
#include "platform/platform.h"
#include "platform/saturating.h"

namespace brisolo {

namespace {

constexpr int kIconPixels = 36;
constexpr qreal kIconScale = 2.0;  // 36 pixels shown at 18 points
constexpr int kMaxChain = 24;

}  // namespace

QHash<int32_t, int32_t> parentMap(const ProcessTable& rows) {
    QHash<int32_t, int32_t> parents;
    parents.reserve(static_cast<qsizetype>(rows.size()));
    for (const ProcRow& row : rows) parents.insert(row.pid, row.ppid);
    return parents;
}

std::optional<int32_t> nearestApp(int32_t pid, const QHash<int32_t, int32_t>& parents,
                                  const QSet<int32_t>& appIds) {
    int32_t current = pid;
    for (int steps = 0;;) {
        if (appIds.contains(current)) return current;
        const auto parent = parents.constFind(current);
        if (parent == parents.cend()) return std::nullopt;
        current = *parent;
        // Below 2 are the kernel and the init process: everything descends from them.
        if (current < 2) return std::nullopt;
        if (++steps == kMaxChain) return std::nullopt;
    }
}

QHash<int32_t, uint64_t> appMemory(const ProcessTable& rows, const QSet<int32_t>& appIds) {
    QHash<int32_t, uint64_t> memory;
    if (appIds.isEmpty()) return memory;
    const QHash<int32_t, int32_t> parents = parentMap(rows);
    for (const ProcRow& row : rows) {
        if (const std::optional<int32_t> app = nearestApp(row.pid, parents, appIds)) {
            // Saturates: a sum past 2^64 bytes is garbage input, but must not wrap to little.
            uint64_t& sum = memory[*app];
            sum = saturatingAdd(sum, row.rss);
        }
    }
    return memory;
}

std::optional<QImage> renderIcon(const QImage& source) {
    if (source.isNull()) return std::nullopt;
    QImage bitmap(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, kIconPixels, kIconPixels), source);
    }
    bitmap.setDevicePixelRatio(kIconScale);
    return bitmap;
}

QList<AppTarget> scanApps(const ProcessTable& rows, const Platform& platform) {
    return scanApps(rows, platform.apps.runningApps(), platform);
}

QList<AppTarget> scanApps(const ProcessTable& rows, const QList<RunningApp>& apps,
                          const Platform& platform) {
    QSet<int32_t> appIds;
    for (const RunningApp& app : apps) appIds.insert(app.pid);
    const QHash<int32_t, uint64_t> memory = appMemory(rows, appIds);
    const int32_t ownId = platform.processes.ownPid();
    const std::optional<QString> ownBundleID = platform.apps.ownBundleID();
    // Brisolo run from anywhere (a build tree has no desktop entry of its own) by its programs.
    const QList<QString> ownExecutables = Memory::ownExecutables(platform.processes);

    QList<AppTarget> targets;
    for (const RunningApp& app : apps) {
        if (app.pid == ownId) continue;
        if (app.terminated) continue;
        if (!app.bundleID) continue;
        const QString& bundleID = *app.bundleID;
        if (ownBundleID && bundleID == *ownBundleID) continue;
        if (const std::optional<QString> path = Memory::executablePath(platform.processes, app.pid);
            path && ownExecutables.contains(*path))
            continue;
        // The desktop's own programs come as prohibited from the platform's registry.
        if (app.activationPolicy != ActivationPolicy::regular &&
            app.activationPolicy != ActivationPolicy::accessory)
            continue;

        AppTarget target;
        target.id = app.pid;
        target.name = app.localizedName.value_or(bundleID);
        target.bundleID = bundleID;
        if (app.icon) target.icon = renderIcon(*app.icon);
        target.bytes = memory.value(app.pid, 0);
        target.selected = true;
        targets.append(std::move(target));
    }
    std::stable_sort(targets.begin(), targets.end(),
                     [](const AppTarget& a, const AppTarget& b) { return a.bytes > b.bytes; });
    return targets;
}

}  // namespace brisolo
