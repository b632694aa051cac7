#pragma once

#include <QColor>
#include <QIcon>

#include "platform/linux/tray/chippixmaps.h"

namespace brisolo::linux_backend {

// The chip symbol in `colour` at every size, as a status item sends it.
inline SniPixmaps chipPixmaps(const QColor& colour) {
    return chipPixmaps(static_cast<uint32_t>(colour.rgba()));
}

// The same images as an icon, for Qt's own tray icon.
QIcon chipIcon(const QColor& colour);

// The colour the symbol takes: the text colour of the current palette, light on a dark
// desktop theme and dark on a light one.
QColor chipColour();

}  // namespace brisolo::linux_backend
