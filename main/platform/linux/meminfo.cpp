#include "platform/linux/meminfo.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/decimal.h"
#include "platform/saturating.h"

namespace brisolo::linux_backend {

namespace {

constexpr uint64_t kMaxKiB = std::numeric_limits<uint64_t>::max() / 1024;

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// "   1234 kB" -> 1263616 bytes; anything else, or a value whose bytes would not fit, is
// garbage.
std::optional<uint64_t> parseKiB(std::string_view value) {
    value = trim(value);
    if (value.size() < 3 || value.substr(value.size() - 3) != " kB") return std::nullopt;
    value = trim(value.substr(0, value.size() - 3));
    const auto number = parseDecimal<uint64_t>(value);
    if (!number || *number > kMaxKiB) return std::nullopt;
    return *number * 1024;
}

}  // namespace

Meminfo parseMeminfo(std::string_view text) {
    struct Field {
        std::string_view name;
        std::optional<uint64_t> Meminfo::*member;
    };
    static constexpr Field fields[] = {
        {"MemTotal", &Meminfo::memTotal},
        {"MemAvailable", &Meminfo::memAvailable},
        {"AnonPages", &Meminfo::anonPages},
        {"Shmem", &Meminfo::shmem},
        {"Active(file)", &Meminfo::activeFile},
        {"Inactive(file)", &Meminfo::inactiveFile},
        {"Zswap", &Meminfo::zswap},
        {"SwapTotal", &Meminfo::swapTotal},
        {"SwapFree", &Meminfo::swapFree},
    };
    Meminfo info;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        for (const Field& field : fields) {
            if (field.name == name) {
                info.*field.member = parseKiB(line.substr(colon + 1));
                break;
            }
        }
    }
    return info;
}

std::optional<ZramUsage> parseZramMmStat(std::string_view text) {
    std::optional<uint64_t> values[3];
    for (auto& value : values) {
        text = text.substr(std::min(text.size(), text.find_first_not_of(" \t\n")));
        const auto end = std::min(text.size(), text.find_first_of(" \t\n"));
        value = parseDecimal<uint64_t>(text.substr(0, end));
        if (!value) return std::nullopt;
        text = text.substr(end);
    }
    return ZramUsage{*values[0], *values[2]};
}

std::optional<int64_t> parsePressure(std::string_view text) {
    auto avg10 = [&](std::string_view kind) -> std::optional<double> {
        for (std::string_view rest = text; !rest.empty();) {
            const auto newline = rest.find('\n');
            const std::string_view line = rest.substr(0, newline);
            rest =
                newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
            if (!line.starts_with(kind) || line.substr(kind.size(), 1) != " ") continue;
            const auto at = line.find("avg10=");
            if (at == std::string_view::npos) return std::nullopt;
            std::string_view number = line.substr(at + 6);
            number = number.substr(0, number.find(' '));
            double value = 0;
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), value);
            if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
            return value;
        }
        return std::nullopt;
    };
    const auto some = avg10("some");
    if (!some) return std::nullopt;
    const double full = avg10("full").value_or(0.0);
    if (full >= 10.0) return 4;
    if (*some >= 10.0) return 2;
    return 1;
}

std::optional<MemoryCategories> categoriesFrom(const Meminfo& info, const ZramUsage& zram) {
    if (!info.memTotal || !info.memAvailable) return std::nullopt;
    const uint64_t used =
        *info.memTotal > *info.memAvailable ? *info.memTotal - *info.memAvailable : 0;

    MemoryCategories c;
    c.compressed = std::min(used, saturatingAdd(info.zswap.value_or(0), zram.memUsedTotal));
    c.app = std::min(used - c.compressed,
                     saturatingAdd(info.anonPages.value_or(0), info.shmem.value_or(0)));
    c.wired = used - c.compressed - c.app;
    c.cached = saturatingAdd(info.activeFile.value_or(0), info.inactiveFile.value_or(0));
    return c;
}

std::optional<uint64_t> swapUsedFrom(const Meminfo& info, const ZramUsage& zram) {
    if (!info.swapTotal || !info.swapFree) return std::nullopt;
    const uint64_t used = *info.swapTotal > *info.swapFree ? *info.swapTotal - *info.swapFree : 0;
    return used > zram.origDataSize ? used - zram.origDataSize : 0;
}

bool pressureWorthReading(const Meminfo& info) {
    if (!info.memTotal || !info.memAvailable || *info.memTotal == 0) return false;
    return static_cast<double>(*info.memAvailable) / static_cast<double>(*info.memTotal) <= 0.5;
}

}  // namespace brisolo::linux_backend
