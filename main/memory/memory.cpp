#include "memory/memory.h"

#include "platform/kernelmemory.h"
#include "platform/processinfo.h"
#include "platform/toolrunner.h"

namespace brisolo::Memory {

MemSnapshot snapshot(const KernelMemory& kernel) {
    MemSnapshot s;
    s.total = kernel.physicalMemory();
    const KernelReading reading = kernel.read();
    if (!reading.memory) return s;

    s.wired = reading.memory->wired;
    s.app = reading.memory->app;
    s.compressed = reading.memory->compressed;
    s.cached = reading.memory->cached;
    s.swapUsed = reading.swapUsed.value_or(0);
    s.pressure = reading.pressure.value_or(1);
    return s;
}

ProcessTable processTable(const ToolRunner& tools) {
    const QString output =
        runTool(tools, QStringLiteral("/bin/ps"),
                {QStringLiteral("-axo"), QStringLiteral("pid=,ppid=,rss=,uid=")});
    return parseProcessTable(output);
}

ProcessTable rowsOf(const std::vector<ProcessSample>& samples) {
    ProcessTable rows;
    rows.reserve(samples.size());
    for (const ProcessSample& s : samples) rows.push_back({s.pid, s.ppid, s.rss, s.uid});
    return rows;
}

namespace {

std::optional<QString> decodedPath(const std::optional<QByteArray>& raw) {
    if (!raw || raw->isEmpty()) return std::nullopt;
    const qsizetype nul = raw->indexOf('\0');
    // Invalid sequences become U+FFFD; a path is still better than nothing here.
    return QString::fromUtf8(nul < 0 ? *raw : raw->left(nul));
}

}  // namespace

std::optional<QString> executablePath(const ProcessInfo& processes, int32_t pid) {
    return decodedPath(processes.executablePath(pid));
}

QList<QString> ownExecutables(const ProcessInfo& processes) {
    QList<QString> own;
    for (const QByteArray& raw : processes.ownExecutables())
        if (const std::optional<QString> path = decodedPath(raw)) own.push_back(*path);
    return own;
}

}  // namespace brisolo::Memory
