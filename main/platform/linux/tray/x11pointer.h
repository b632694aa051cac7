#pragma once

#include <optional>

namespace brisolo::linux_backend {

// The pointer's horizontal position on the X display of $DISPLAY, asked of the server on
// a connection of its own; absent without an X display.
std::optional<int> pointerX();

}  // namespace brisolo::linux_backend
