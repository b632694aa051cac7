#include "harness.h"
#include "platform/linux/meminfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brisolo::linux_backend::parseZramMmStat(brisolo::fuzz::view(data, size));
    return 0;
}
