#pragma once

#include <QString>

namespace brisolo {

// True when `label` may be placed on a command line: one or more ASCII letters, digits,
// ".", "_" or "-", not starting with "-" (it would read as an option).
bool isSafeLabel(const QString& label);

}  // namespace brisolo
