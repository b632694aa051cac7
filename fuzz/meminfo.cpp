#include "platform/linux/meminfo.h"

#include <string>

#include "harness.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::view(data, size);
    const linux_backend::Meminfo info = linux_backend::parseMeminfo(text);
    for (const auto& field :
         {info.memTotal, info.memAvailable, info.anonPages, info.shmem, info.activeFile,
          info.inactiveFile, info.zswap, info.swapTotal, info.swapFree}) {
        // Whole KiB that the text spells out: a value whose bytes did not fit would not be.
        fuzz::require(!field || (*field % 1024 == 0 && text.find(std::to_string(*field / 1024)) !=
                                                           std::string_view::npos),
                      "a field is the text's KiB in bytes");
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
