#pragma once

#include <QStringList>

namespace brisolo {

// Starts the window process as a child of this executable and finds it again; abstract so
// tests can count launches without starting windows.
class WindowLauncher {
public:
    virtual ~WindowLauncher() = default;

    // True while the child launched last still runs, or another window process of this
    // session does.
    virtual bool running() = 0;

    // Brings the running window to the front; nothing when it has none yet.
    virtual void raise() = 0;

    // Politely asks the other window processes of this program in this session to quit
    // (agents and other sessions' processes never); does not wait for them.
    virtual void endOtherCopies() = 0;

    // Starts this executable with `arguments`, output to the null device; a failure is
    // silent and leaves running() false.
    virtual void launch(const QStringList& arguments) = 0;
};

}  // namespace brisolo
