#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace brisolo::linux_backend {

// A kernel number: ASCII digits (a sign only where T has one) filling all of `text`, and
// fitting T.
template <typename T>
std::optional<T> parseDecimal(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || text.empty() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace brisolo::linux_backend
