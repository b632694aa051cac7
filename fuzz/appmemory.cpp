#include <limits>

#include "discovery/apptargets.h"
#include "harness.h"

using namespace brisolo;

// Input: a bit set of 256 application pids, then rows of (pid, parent, resident bytes).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader in(data, size);
    QSet<int32_t> appIds;
    for (int32_t base = 0; base < 256; base += 8) {
        const auto bits = in.take<uint8_t>();
        for (int32_t bit = 0; bit < 8; ++bit)
            if (bits & (1u << bit)) appIds.insert(base + bit);
    }
    ProcessTable rows;
    while (!in.empty() && rows.size() < 4096) {
        ProcRow row;
        row.pid = in.take<uint8_t>();
        row.ppid = in.take<uint8_t>();
        row.rss = in.take<uint64_t>();
        rows.push_back(row);
    }

    const QHash<int32_t, uint64_t> memory = appMemory(rows, appIds);
    QHash<int32_t, fuzz::UInt128> exact;
    const QHash<int32_t, int32_t> parents = parentMap(rows);
    for (const ProcRow& row : rows)
        if (const auto app = nearestApp(row.pid, parents, appIds)) exact[*app] += row.rss;
    fuzz::require(memory.size() == exact.size(), "every application with processes has a sum");
    for (auto it = exact.cbegin(); it != exact.cend(); ++it) {
        const fuzz::UInt128 most = std::numeric_limits<uint64_t>::max();
        fuzz::require(memory.value(it.key()) == (it.value() < most ? it.value() : most),
                      "a sum saturates instead of wrapping");
    }
    return 0;
}
