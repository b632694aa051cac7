#pragma once

#include <string>

#include "platform/kernelmemory.h"

namespace brisolo::linux_backend {

// Memory counters from /proc/meminfo, zram's mm_stat and the kernel's pressure stall
// information. The file locations are parameters so that tests can point them at fixtures.
class LinuxKernelMemory final : public KernelMemory {
public:
    struct Paths {
        std::string meminfo = "/proc/meminfo";
        std::string blockDevices = "/sys/block";
        std::string pressure = "/proc/pressure/memory";
    };

    LinuxKernelMemory() = default;
    explicit LinuxKernelMemory(Paths paths) : m_paths(std::move(paths)) {}

    uint64_t physicalMemory() const override;
    KernelReading read() const override;

private:
    Paths m_paths;
};

}  // namespace brisolo::linux_backend
