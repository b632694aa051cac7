#pragma once

#include <QStringView>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

namespace brisolo {

// Whether a decimal number may carry a sign: kernel files and the privileged helper's
// arguments never do; ps may print one.
enum class Sign { none, allowed };

namespace detail {

template <typename T, typename Char>
constexpr std::optional<T> parseDecimal(const Char* text, size_t size, Sign sign) {
    size_t i = 0;
    bool negative = false;
    if (sign == Sign::allowed && i < size && (text[i] == Char('+') || text[i] == Char('-'))) {
        negative = text[i] == Char('-');
        ++i;
    }
    if (i == size) return std::nullopt;
    using Wide = unsigned long long;
    // The largest magnitude the sign allows.
    const Wide limit =
        negative ? (std::numeric_limits<T>::is_signed ? Wide(std::numeric_limits<T>::max()) + 1 : 0)
                 : Wide(std::numeric_limits<T>::max());
    Wide magnitude = 0;
    for (; i < size; ++i) {
        if (text[i] < Char('0') || text[i] > Char('9')) return std::nullopt;
        const Wide digit = static_cast<Wide>(text[i] - Char('0'));
        // Written so that nothing wraps, also when the limit is 0 (a negative unsigned).
        if (digit > limit || magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<T>(magnitude);
    if constexpr (std::numeric_limits<T>::is_signed) {
        return static_cast<T>(-static_cast<long long>(magnitude - 1) - 1);
    } else {
        return static_cast<T>(0);  // only "-0" gets here
    }
}

}  // namespace detail

// A decimal number filling all of `text`: ASCII digits only, after one "+" or "-" where
// `sign` allows it, and fitting T ("-0" fits an unsigned T). Absent otherwise.
template <typename T>
constexpr std::optional<T> parseDecimal(std::string_view text, Sign sign = Sign::none) {
    return detail::parseDecimal<T>(text.data(), text.size(), sign);
}

template <typename T>
constexpr std::optional<T> parseDecimal(QStringView text, Sign sign = Sign::none) {
    return detail::parseDecimal<T>(text.utf16(), static_cast<size_t>(text.size()), sign);
}

}  // namespace brisolo
