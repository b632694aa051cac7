#include "memory/formatbytes.h"

#include <array>
#include <charconv>
#include <cmath>

namespace brisolo {

namespace {

constexpr double kMiB = 1048576.0;
constexpr double kGiB = 1073741824.0;

// std::to_chars converts as printf does in the C locale, whatever locale the process runs in.
QString fixed(double value, int decimals, const char* unit) {
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc{}) return {};
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    text += QLatin1Char(' ');
    text += QLatin1String(unit);
    return text;
}

}  // namespace

QString formatBytes(uint64_t amount, int decimals) {
    const double bytes = static_cast<double>(amount);
    const double gib = bytes / kGiB;
    if (gib < 1.0) {
        // Halves go away from zero here, before the conversion sees them.
        return fixed(std::round(bytes / kMiB), 0, "MB");
    }
    return fixed(gib, decimals < 0 ? 0 : decimals, "GB");
}

}  // namespace brisolo
