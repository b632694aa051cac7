#include "platform/linux/meminfo.h"

#include "harness.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const linux_backend::Meminfo info = linux_backend::parseMeminfo(fuzz::view(data, size));
    for (const auto& field :
         {info.memTotal, info.memAvailable, info.anonPages, info.shmem, info.activeFile,
          info.inactiveFile, info.zswap, info.swapTotal, info.swapFree}) {
        fuzz::require(!field || *field % 1024 == 0, "a field is whole KiB in bytes");
    }
    const linux_backend::ZramUsage zram{size * 1000, size * 300};
    if (const auto memory = linux_backend::categoriesFrom(info, zram)) {
        const uint64_t used =
            *info.memTotal > *info.memAvailable ? *info.memTotal - *info.memAvailable : 0;
        fuzz::require(memory->compressed + memory->app + memory->wired == used,
                      "compressed, application and wired memory make up the used memory");
    }
    linux_backend::swapUsedFrom(info, zram);
    linux_backend::pressureWorthReading(info);
    return 0;
}
