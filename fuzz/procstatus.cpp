#include "harness.h"
#include "platform/linux/linuxprocesscontrol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brisolo::linux_backend::parseEffectiveUid(brisolo::fuzz::view(data, size));
    return 0;
}
