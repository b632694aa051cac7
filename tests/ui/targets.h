#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

#include "discovery/apptargets.h"
#include "discovery/servicetargets.h"

namespace brisolo::testing {

inline constexpr uint64_t kMiB = 1ull << 20;

// A ticked application as a scan would list it; its desktop-file id follows its name.
inline AppTarget app(int32_t id, const QString& name, uint64_t bytes,
                     std::optional<QImage> icon = {}) {
    return {.id = id,
            .name = name,
            .bundleID = name + ".desktop",
            .icon = icon,
            .bytes = bytes,
            .selected = true};
}

// A ticked loose service outside the system paths.
inline ServiceTarget service(int32_t id, const QString& name, uint64_t bytes, bool isRoot = false) {
    return {.id = id,
            .name = name,
            .detail = "/opt/" + name,
            .kind = ServiceKind::loose(),
            .isRoot = isRoot,
            .bytes = bytes,
            .selected = true};
}

// A 36 × 36 icon, as the registry decodes one.
inline QImage redIcon() {
    QImage icon(36, 36, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    return icon;
}

}  // namespace brisolo::testing
