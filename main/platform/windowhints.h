#pragma once

class QWindow;

namespace brisolo {

// Asks the desktop to leave `window` out of task bars and pagers, as a pop-over is. Call
// before the window is first shown; does nothing where the display server has no such hint.
void keepOutOfTaskbar(QWindow& window);

}  // namespace brisolo
