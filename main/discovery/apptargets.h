#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "memory/procrow.h"
#include "platform/appregistry.h"

namespace brisolo {

struct Platform;

// A running application that may be quit.
struct AppTarget {
    int32_t id = 0;  // process id
    QString name;
    QString bundleID;
    std::optional<QImage> icon;  // 18 x 18 points backed by 36 x 36 pixels
    uint64_t bytes = 0;
    bool selected = true;

    // Only identity and selection count.
    bool operator==(const AppTarget& other) const {
        return id == other.id && selected == other.selected;
    }
};

// The applications that may be quit, largest first; `rows` is one process table and `apps`
// one reading of the running applications (read here when not given).
QList<AppTarget> scanApps(const ProcessTable& rows, const Platform& platform);
QList<AppTarget> scanApps(const ProcessTable& rows, const QList<RunningApp>& apps,
                          const Platform& platform);

// Credits every row's resident size to the nearest application on its ancestry chain.
QHash<int32_t, uint64_t> appMemory(const ProcessTable& rows, const QSet<int32_t>& appIds);

// Parent of every pid in `rows`; a later row with the same pid replaces an earlier one.
QHash<int32_t, int32_t> parentMap(const ProcessTable& rows);

// The first of `appIds` met walking up from `pid` itself: at most 24 processes, stopping
// below pid 2 and at a process without a known parent.
std::optional<int32_t> nearestApp(int32_t pid, const QHash<int32_t, int32_t>& parents,
                                  const QSet<int32_t>& appIds);

// Redraws an icon as one 36 x 36 pixel image shown at 18 x 18 points; absent on failure.
std::optional<QImage> renderIcon(const QImage& source);

}  // namespace brisolo
