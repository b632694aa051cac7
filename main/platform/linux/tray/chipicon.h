#pragma once

#include <QColor>
#include <QIcon>
#include <QList>

#include "platform/linux/tray/dbustypes.h"

namespace brisolo::linux_backend {

// The sizes a panel picks from: small panels, the common 22 and 24, and HiDPI. Hosts read
// them all again with every changed figure, so the list stays short.
inline const QList<int> kChipSizes = {16, 22, 24, 32, 48};

// The chip symbol in `colour` at every size, as a status item sends it.
SniPixmaps chipPixmaps(const QColor& colour);

// The same images as an icon, for Qt's own tray icon.
QIcon chipIcon(const QColor& colour);

// The colour the symbol takes: the text colour of the current palette, light on a dark
// desktop theme and dark on a light one.
QColor chipColour();

}  // namespace brisolo::linux_backend
