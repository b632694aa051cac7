#pragma once

#include <QIcon>

#include "platform/linux/tray/chippixmaps.h"

namespace brisolo::linux_backend {

// The same images as an icon, for Qt's own tray icon.
QIcon chipIcon();

}  // namespace brisolo::linux_backend
