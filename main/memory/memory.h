#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "memory/memsnapshot.h"
#include "memory/procrow.h"
#include "platform/processinfo.h"

namespace brisolo {

class KernelMemory;
class ToolRunner;

namespace Memory {

// A fresh reading; never fails: unreadable counters leave only `total`.
MemSnapshot snapshot(const KernelMemory& kernel);

// Every process with parent, resident size and owner, in the order `ps` printed them.
ProcessTable processTable(const ToolRunner& tools);

// The rows of processes read straight from the kernel.
ProcessTable rowsOf(const std::vector<ProcessSample>& samples);

// The absolute path of the process's executable, or absent.
std::optional<QString> executablePath(const ProcessInfo& processes, int32_t pid);

// The executables of Brisolo's own programs, as executablePath gives paths.
QList<QString> ownExecutables(const ProcessInfo& processes);

}  // namespace Memory
}  // namespace brisolo
