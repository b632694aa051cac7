#include "platform/safelabel.h"

#include <algorithm>

namespace brisolo {

bool isSafeLabel(const QString& label) {
    // A character loop rather than the pattern: "$" would also match before a final line feed.
    if (label.isEmpty() || label.front() == QLatin1Char('-')) return false;
    return std::all_of(label.cbegin(), label.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
               u == '.' || u == '_' || u == '-';
    });
}

}  // namespace brisolo
