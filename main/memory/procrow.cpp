#include "memory/procrow.h"

#include <QStringTokenizer>
#include <array>
#include <limits>

#include "platform/decimal.h"

namespace brisolo {

std::optional<ProcRow> parseProcRow(QStringView line) {
    std::array<QStringView, 4> pieces;
    size_t count = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size() && count < pieces.size(); ++i) {
        const bool space = i == line.size() || line[i] == u' ';
        if (space) {
            if (start >= 0) pieces[count++] = line.sliced(start, i - start);
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (count < pieces.size()) return std::nullopt;

    const auto pid = parseDecimal<int32_t>(pieces[0], Sign::allowed);
    const auto ppid = parseDecimal<int32_t>(pieces[1], Sign::allowed);
    const auto kib = parseDecimal<uint64_t>(pieces[2], Sign::allowed);
    const auto uid = parseDecimal<uint32_t>(pieces[3], Sign::allowed);
    if (!pid || !ppid || !kib || !uid) return std::nullopt;
    // A size whose byte count does not fit 64 bits is as unusable as a garbled one.
    if (*kib > std::numeric_limits<uint64_t>::max() / 1024) return std::nullopt;
    return ProcRow{*pid, *ppid, *kib * 1024, *uid};
}

ProcessTable parseProcessTable(QStringView output) {
    ProcessTable rows;
    rows.reserve(static_cast<size_t>(output.count(u'\n')) + 1);
    for (const QStringView line : output.tokenize(u'\n', Qt::SkipEmptyParts)) {
        if (auto row = parseProcRow(line)) rows.push_back(*row);
    }
    return rows;
}

}  // namespace brisolo
