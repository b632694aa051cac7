#include "platform/linux/desktopentry.h"

#include "harness.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file = fuzz::bytes(data, size);
    if (const auto entry = linux_backend::parseDesktopEntry(file)) {
        for (const QString& program : linux_backend::entryPrograms(*entry))
            fuzz::require(!program.isEmpty(), "a program has a name");
    }
    return 0;
}
