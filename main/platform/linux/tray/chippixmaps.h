#pragma once

#include <QList>
#include <cstdint>

#include "platform/linux/tray/dbustypes.h"

namespace brisolo::linux_backend {

// The sizes a panel picks from: small panels, the common 22 and 24, and HiDPI. Hosts read
// them all again with every changed figure, so the list stays short.
inline const QList<int> kChipSizes = {16, 22, 24, 32, 48};

// The chip symbol in `argb` (0xAARRGGBB, not premultiplied) at every size, as a status item
// sends it. Made from the coverage maps rendered at build time, with Qt Core alone.
SniPixmaps chipPixmaps(uint32_t argb);

}  // namespace brisolo::linux_backend
