#pragma once

#include <QString>
#include <cstdint>

namespace brisolo {

// The one text form of a byte amount: whole "MB" below one gibibyte, else "GB" with
// `decimals` decimals; powers of two, German decimal comma, no grouping, locale-independent.
QString formatBytes(uint64_t amount, int decimals);

// The machine's total memory wherever it is shown (the window's "frei von", the panel's
// tooltip): whole gigabytes, as the machine's size is known to its user.
inline QString formatTotal(uint64_t total) {
    return formatBytes(total, 0);
}

}  // namespace brisolo
