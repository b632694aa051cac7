#include "memory/procrow.h"

#include <QStringTokenizer>
#include <array>
#include <limits>

namespace brisolo {

namespace {

// A decimal integer: optional "+" or "-", then ASCII digits only, and it must fit T.
template <typename T>
std::optional<T> parseInteger(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    using Wide = unsigned long long;
    // The largest magnitude the sign allows.
    const Wide limit =
        negative ? (std::numeric_limits<T>::is_signed ? Wide(std::numeric_limits<T>::max()) + 1 : 0)
                 : Wide(std::numeric_limits<T>::max());
    Wide magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const Wide digit = c - u'0';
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

}  // namespace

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

    const auto pid = parseInteger<int32_t>(pieces[0]);
    const auto ppid = parseInteger<int32_t>(pieces[1]);
    const auto kib = parseInteger<uint64_t>(pieces[2]);
    const auto uid = parseInteger<uint32_t>(pieces[3]);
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
