#include "harness.h"
#include "platform/linux/meminfo.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto level = linux_backend::parsePressure(fuzz::view(data, size));
    fuzz::require(!level || *level == 1 || *level == 2 || *level == 4, "a level is 1, 2 or 4");
    return 0;
}
