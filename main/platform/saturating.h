#pragma once

#include <cstdint>
#include <limits>

namespace brisolo {

// a + b, or the largest amount where the sum would not fit: garbage input must not wrap round
// to a small figure.
constexpr uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

}  // namespace brisolo
