#pragma once

#include <QString>
#include <cstdint>

namespace brisolo {

// The one text form of a byte amount: whole "MB" below one gibibyte, else "GB" with
// `decimals` decimals; powers of two, German decimal comma, no grouping, locale-independent.
QString formatBytes(uint64_t amount, int decimals);

}  // namespace brisolo
