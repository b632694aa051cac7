#pragma once

#include <QString>

namespace brisolo::linux_backend {

// The names Brisolo's two processes own on the session bus: one agent and one window per
// session, found by name instead of by a look through the process list.
struct SessionNames {
    // The agent; its object speaks org.freedesktop.Application (Activate opens the window).
    static inline const QString kAgentService = QStringLiteral("org.brisolo.Brisolo");
    static inline const QString kAgentPath = QStringLiteral("/org/brisolo/Brisolo");
    static inline const QString kApplicationInterface =
        QStringLiteral("org.freedesktop.Application");

    // The window process; its object has Raise and Quit (Quit is refused during a run).
    static inline const QString kWindowService = QStringLiteral("org.brisolo.Brisolo.Window");
    static inline const QString kWindowPath = QStringLiteral("/org/brisolo/Brisolo/Window");
    static inline const QString kWindowInterface = QStringLiteral("org.brisolo.Brisolo.Window");
};

}  // namespace brisolo::linux_backend
