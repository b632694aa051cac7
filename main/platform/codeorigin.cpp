#include "platform/codeorigin.h"

namespace brisolo {

bool isAppleSigned(const CodeOrigin& origin, const QString& path) {
    // Only a verdict that was actually reached may call code foreign.
    return origin.verdict(path) != OriginVerdict::other;
}

bool isSystemPath(const CodeOrigin& origin, const QString& path) {
    for (const QString& prefix : origin.systemPrefixes()) {
        if (path.startsWith(prefix)) return true;
    }
    return isAppleSigned(origin, path);
}

}  // namespace brisolo
