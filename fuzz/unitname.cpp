#include "harness.h"
#include "platform/linux/appunits.h"

using namespace brisolo;

namespace {

bool isHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Does the name hold an escape as systemd writes one: "\x" and two hex digits?
bool hasEscape(QStringView name) {
    for (qsizetype i = 0; i + 3 < name.size(); ++i) {
        if (name[i] == u'\\' && name[i + 1] == u'x' && isHex(name[i + 2].unicode()) &&
            isHex(name[i + 3].unicode()))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString name = fuzz::text(data, size);
    const QString plain = linux_backend::unescapeUnitName(name);
    if (!hasEscape(name)) fuzz::require(plain == name, "a name without escapes stays as it is");
    for (const QString& id : linux_backend::appIdsFromUnit(name))
        fuzz::require(!id.isEmpty(), "an application id is never empty");
    return 0;
}
