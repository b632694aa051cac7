#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "platform/linux/xdgdirs.h"

namespace brisolo::linux_backend {

// An icon by absolute path, from the icon theme, or from the hicolor and pixmaps folders
// of the data dirs; absent when none can be read.
std::optional<QImage> loadDesktopIcon(const QString& icon, const XdgDirs& dirs);

}  // namespace brisolo::linux_backend
