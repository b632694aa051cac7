#include "platform/linux/procstat.h"

#include "platform/linux/decimal.h"

namespace brisolo::linux_backend {

std::optional<ProcStat> parseProcStat(std::string_view text) {
    // "PID (COMM) STATE PPID … STARTTIME VSIZE RSS …": STATE is field 3, PPID field 4,
    // STARTTIME field 22, RSS (in pages) field 24.
    const size_t open = text.find(" (");
    const size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    const auto pid = parseDecimal<int32_t>(text.substr(0, open));
    if (!pid || *pid <= 0) return std::nullopt;

    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    std::string_view fields[22];
    for (std::string_view& field : fields) {
        if (rest.empty() || rest.front() != ' ') return std::nullopt;
        rest.remove_prefix(1);
        const size_t end = rest.find(' ');
        field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    // More fields follow the resident size in every kernel; none means the text was cut
    // short, possibly inside a number.
    if (rest.empty() || fields[0].size() != 1) return std::nullopt;
    const auto startTime = parseDecimal<uint64_t>(fields[19]);
    const auto ppid = parseDecimal<int32_t>(fields[1]);
    const auto rss = parseDecimal<uint64_t>(fields[21]);
    if (!startTime || !ppid || !rss) return std::nullopt;
    return ProcStat{*pid, fields[0][0], *startTime, *ppid, *rss};
}

std::optional<uint32_t> parseEffectiveUid(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with("Uid:")) continue;
        line.remove_prefix(4);
        // Real, effective, saved and filesystem uid, separated by tabs.
        std::string_view values[2];
        for (std::string_view& value : values) {
            const size_t begin = line.find_first_not_of(" \t");
            if (begin == std::string_view::npos) return std::nullopt;
            line.remove_prefix(begin);
            const size_t stop = line.find_first_of(" \t");
            value = line.substr(0, stop);
            line = stop == std::string_view::npos ? std::string_view{} : line.substr(stop);
        }
        return parseDecimal<uint32_t>(values[1]);
    }
    return std::nullopt;
}

}  // namespace brisolo::linux_backend
