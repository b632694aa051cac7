#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernelmemory.h"
#include "platform/linux/meminfo.h"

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
    // A kernel file opened once: /proc and /sys files are made anew by every read from the
    // start, so each refresh saves the path walk of an open. Reopened once when a read fails.
    class KeptFile {
    public:
        explicit KeptFile(std::string path) : m_path(std::move(path)) {}
        KeptFile(KeptFile&& other) noexcept;
        KeptFile& operator=(KeptFile&&) = delete;
        ~KeptFile();

        // The whole file with one read into `buffer`; empty on any failure.
        std::string_view read(char* buffer, size_t size);

    private:
        bool reopen();

        std::string m_path;
        int m_fd = -1;
    };

    // The zram devices' mm_stat files. Listing /sys/block costs as much as reading meminfo,
    // so the list is kept and made anew whenever SwapTotal changes, which is what setting
    // up or removing a zram swap device does.
    // Both under m_mutex.
    ZramUsage zramUsage(std::optional<uint64_t> swapTotal) const;
    void listZramDevices(std::optional<uint64_t> swapTotal) const;

    Paths m_paths;
    mutable std::mutex m_mutex;
    mutable KeptFile m_meminfo{m_paths.meminfo};
    mutable bool m_listed = false;
    mutable std::optional<uint64_t> m_listedForSwapTotal;
    mutable std::vector<KeptFile> m_zramStatFiles;
};

}  // namespace brisolo::linux_backend
