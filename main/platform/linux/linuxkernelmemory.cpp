#include "platform/linux/linuxkernelmemory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/linux/meminfo.h"

namespace brisolo::linux_backend {

LinuxKernelMemory::KeptFile::KeptFile(KeptFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)) {}

LinuxKernelMemory::KeptFile::~KeptFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool LinuxKernelMemory::KeptFile::reopen() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

std::string_view LinuxKernelMemory::KeptFile::read(char* buffer, size_t size) {
    // A read that fails (the device went away) is tried once more on a fresh open.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if ((m_fd < 0 || attempt > 0) && !reopen()) return {};
        ssize_t n;
        do {
            n = ::pread(m_fd, buffer, size, 0);
        } while (n < 0 && errno == EINTR);
        if (n >= 0) return std::string_view(buffer, static_cast<size_t>(n));
    }
    return {};
}

ZramUsage LinuxKernelMemory::zramUsage(std::optional<uint64_t> swapTotal) const {
    if (!m_listed || m_listedForSwapTotal != swapTotal) listZramDevices(swapTotal);
    ZramUsage total;
    std::array<char, 256> buffer;
    for (KeptFile& file : m_zramStatFiles) {
        if (const auto usage = parseZramMmStat(file.read(buffer.data(), buffer.size()))) {
            total.origDataSize += usage->origDataSize;
            total.memUsedTotal += usage->memUsedTotal;
        }
    }
    return total;
}

void LinuxKernelMemory::listZramDevices(std::optional<uint64_t> swapTotal) const {
    m_zramStatFiles.clear();
    if (DIR* dir = ::opendir(m_paths.blockDevices.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, "zram", 4) != 0) continue;
            m_zramStatFiles.emplace_back(m_paths.blockDevices + '/' + entry->d_name + "/mm_stat");
        }
        ::closedir(dir);
    }
    m_listed = true;
    m_listedForSwapTotal = swapTotal;
}

uint64_t LinuxKernelMemory::physicalMemory() const {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

KernelReading LinuxKernelMemory::read() const {
    KernelReading reading;

    const std::lock_guard lock(m_mutex);
    std::array<char, 8192> buffer;
    const Meminfo info = parseMeminfo(m_meminfo.read(buffer.data(), buffer.size()));
    if (!info.memTotal || !info.memAvailable) return reading;

    const ZramUsage zram = zramUsage(info.swapTotal);
    reading.memory = categoriesFrom(info, zram);
    if (!reading.memory) return reading;
    reading.swapUsed = swapUsedFrom(info, zram);
    reading.pressure = 1;
    if (pressureWorthReading(info)) {
        // Opened for each reading: it is read only under pressure, and it may come and go.
        std::array<char, 512> psi;
        reading.pressure = parsePressure(KeptFile(m_paths.pressure).read(psi.data(), psi.size()));
    }
    return reading;
}

}  // namespace brisolo::linux_backend
