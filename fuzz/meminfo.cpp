#include "platform/linux/meminfo.h"

#include <limits>

#include "harness.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const linux_backend::Meminfo info = linux_backend::parseMeminfo(fuzz::view(data, size));
    constexpr uint64_t maxKiB = std::numeric_limits<uint64_t>::max() / 1024;
    for (const auto& field :
         {info.memTotal, info.memAvailable, info.anonPages, info.shmem, info.activeFile,
          info.inactiveFile, info.zswap, info.swapTotal, info.swapFree}) {
        fuzz::require(!field || *field <= maxKiB, "a field counts bytes in 64 bits");
    }
    const linux_backend::ZramUsage zram{size * 1000, size * 300};
    if (const auto pages = linux_backend::countersFrom(info, zram, 4096)) {
        const uint64_t total = *info.memTotal / 4;
        const uint64_t available = *info.memAvailable / 4;
        const uint64_t used = total > available ? total - available : 0;
        fuzz::require(pages->compressor + pages->internal + pages->wired == used,
                      "compressed, application and wired pages make up the used ones");
    }
    linux_backend::swapUsedFrom(info, zram);
    linux_backend::pressureWorthReading(info);
    return 0;
}
