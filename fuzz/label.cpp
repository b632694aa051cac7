#include "harness.h"
#include "platform/safelabel.h"

using namespace brisolo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString label = fuzz::text(data, size);
    bool plain = !label.isEmpty() && label.front() != u'-';
    for (const QChar c : label) {
        const char16_t u = c.unicode();
        plain = plain && ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-');
    }
    fuzz::require(isSafeLabel(label) == plain,
                  "a label is safe exactly when it is ASCII letters, digits, . _ - "
                  "and does not start with -");
    return 0;
}
