#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace brisolo {

// One row of the process table.
struct ProcRow {
    int32_t pid = 0;
    int32_t ppid = 0;
    uint64_t rss = 0;  // bytes
    uint32_t uid = 0;

    bool operator==(const ProcRow&) const = default;
};

using ProcessTable = std::vector<ProcRow>;

// Parses one line of `ps -axo pid=,ppid=,rss=,uid=`; absent when any of the four numbers is
// malformed, out of range, or its resident size does not fit 64 bits in bytes.
std::optional<ProcRow> parseProcRow(QStringView line);

// Parses the whole output, skipping lines that do not parse.
ProcessTable parseProcessTable(QStringView output);

}  // namespace brisolo
