#include "memory/procrow.h"

#include <QStringList>
#include <limits>
#include <optional>

#include "harness.h"

using namespace brisolo;

namespace {

// The value of a decimal column, worked out apart from the parser: sign, digits only, and
// the range of `T`. Absent when it does not fit.
template <typename T>
std::optional<T> column(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty()) return std::nullopt;
    fuzz::UInt128 magnitude = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > fuzz::UInt128(1) << 70) return std::nullopt;  // far out of range
    }
    const fuzz::Int128 value = negative ? -fuzz::Int128(magnitude) : fuzz::Int128(magnitude);
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return std::nullopt;
    return static_cast<T>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = fuzz::text(data, size);
    const std::optional<ProcRow> row = parseProcRow(line);

    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    std::optional<ProcRow> expected;
    if (words.size() >= 4) {
        const auto pid = column<int32_t>(words[0]);
        const auto ppid = column<int32_t>(words[1]);
        const auto kib = column<uint64_t>(words[2]);
        const auto uid = column<uint32_t>(words[3]);
        if (pid && ppid && kib && uid && *kib <= std::numeric_limits<uint64_t>::max() / 1024)
            expected = ProcRow{*pid, *ppid, *kib * 1024, *uid};
    }
    fuzz::require(row == expected, "a row parses exactly when every column fits its type");

    if (row) {
        // Written out again, the row reads back the same numbers.
        const QString again = QString::number(row->pid) + u' ' + QString::number(row->ppid) + u' ' +
                              QString::number(row->rss / 1024) + u' ' + QString::number(row->uid);
        fuzz::require(parseProcRow(again) == row, "a row reads back the same numbers");
    }
    return 0;
}
