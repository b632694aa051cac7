#pragma once

#include <QString>
#include <optional>

namespace brisolo {

// Starting the program when the user logs in; abstract so tests can make it fail.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // True when the desktop will start the program at the next login.
    virtual bool enabled() const = 0;

    // Registers or removes the program; the reason in words when that failed.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

}  // namespace brisolo
