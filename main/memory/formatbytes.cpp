#include "memory/formatbytes.h"

#include <string>

namespace brisolo {

namespace {

constexpr uint64_t kHalfMiB = 1ull << 19;
constexpr int kMiBShift = 20;
constexpr int kGiBShift = 30;
constexpr double kGiB = 1073741824.0;

// `bytes` / 2^30 with `decimals` decimals after a comma, rounded as printf rounds in the C
// locale (exact ties to even). In integers: a fraction of 2^30 has at most 30 decimals, so
// every digit is exact. std::to_chars would give the same but reads tables that add a
// quarter of a mebibyte to the resident memory of a process that formats one number.
std::string gibibytes(double bytes, int decimals) {
    const auto size = static_cast<size_t>(decimals);
    auto whole = static_cast<uint64_t>(bytes / kGiB);
    auto fraction = static_cast<uint64_t>(bytes - static_cast<double>(whole) * kGiB);
    std::string digits;
    while (fraction != 0) {
        fraction *= 10;
        digits += static_cast<char>('0' + (fraction >> kGiBShift));
        fraction &= (1ull << kGiBShift) - 1;
    }
    if (digits.size() > size) {
        const char first = digits[size];
        const bool rest = digits.find_first_not_of('0', size + 1) != std::string::npos;
        const bool odd = size > 0 ? (digits[size - 1] - '0') % 2 != 0 : whole % 2 != 0;
        digits.resize(size);
        if (first > '5' || (first == '5' && (rest || odd))) {
            size_t i = size;
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0)
                ++whole;
            else
                ++digits[i - 1];
        }
    }
    digits.resize(size, '0');
    std::string text = std::to_string(whole);
    if (size > 0) text += ',' + digits;
    return text;
}

QString withUnit(const std::string& number, const char* unit) {
    QString text = QString::fromLatin1(number.data(), static_cast<qsizetype>(number.size()));
    text += QLatin1Char(' ');
    text += QLatin1String(unit);
    return text;
}

}  // namespace

QString formatBytes(uint64_t amount, int decimals) {
    const auto bytes = static_cast<double>(amount);
    if (bytes < kGiB) {
        // Halves go away from zero here.
        return withUnit(std::to_string((amount + kHalfMiB) >> kMiBShift), "MB");
    }
    return withUnit(gibibytes(bytes, decimals < 0 ? 0 : decimals), "GB");
}

}  // namespace brisolo
