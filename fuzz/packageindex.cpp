#include <QList>

#include "harness.h"
#include "platform/linux/packageorigin.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray list = fuzz::bytes(data, size);
    linux_backend::PackageIndex index;
    index.addList(list);
    index.finish();
    for (const QByteArray& line : list.split('\n'))
        if (line.startsWith('/')) fuzz::require(index.contains(line), "every listed path is found");
    return 0;
}
