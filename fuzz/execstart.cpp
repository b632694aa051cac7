#include "harness.h"
#include "platform/linux/systemdservices.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString value = fuzz::text(data, size);
    if (const auto path = linux_backend::execStartPath(value))
        fuzz::require(path->startsWith(u'/') && value.contains(*path),
                      "the program is an absolute path taken from the value");
    return 0;
}
