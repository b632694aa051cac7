#include "platform/codeorigin.h"

namespace brisolo {

const QStringList& systemPathPrefixes() {
    static const QStringList prefixes{
        QStringLiteral("/System/"),   QStringLiteral("/usr/libexec/"),
        QStringLiteral("/usr/sbin/"), QStringLiteral("/usr/bin/"),
        QStringLiteral("/usr/lib/"),  QStringLiteral("/sbin/"),
        QStringLiteral("/bin/"),      QStringLiteral("/Library/Apple/"),
    };
    return prefixes;
}

bool isAppleSigned(const CodeOrigin& origin, const QString& path) {
    // Only a verdict that was actually reached may call code foreign.
    return origin.verdict(path) != OriginVerdict::other;
}

bool isSystemPath(const CodeOrigin& origin, const QString& path) {
    for (const QString& prefix : systemPathPrefixes()) {
        if (path.startsWith(prefix)) return true;
    }
    return isAppleSigned(origin, path);
}

}  // namespace brisolo
