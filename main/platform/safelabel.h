#pragma once

#include <QString>

namespace brisolo {

// True when a job label may be placed on a command line: one or more ASCII letters, digits,
// ".", "_" or "-", not starting with "-" (it would read as an option, and systemd's only
// such units are the root mount and slice, which are never to be stopped).
bool isSafeLabel(const QString& label);

}  // namespace brisolo
