#pragma once

#include <QPoint>
#include <optional>

namespace brisolo::linux_backend {

// Where the pointer is on the X display named by $DISPLAY (XWayland included), asked of
// the X server directly; absent without a display.
std::optional<QPoint> pointerPosition();

}  // namespace brisolo::linux_backend
