#include "platform/macos/platformcode.h"

namespace brisolo::macos_backend {

const QStringList& systemPathPrefixes() {
    static const QStringList prefixes{
        QStringLiteral("/System/"),   QStringLiteral("/usr/libexec/"),
        QStringLiteral("/usr/sbin/"), QStringLiteral("/usr/bin/"),
        QStringLiteral("/usr/lib/"),  QStringLiteral("/sbin/"),
        QStringLiteral("/bin/"),      QStringLiteral("/Library/Apple/"),
    };
    return prefixes;
}

bool isPlatformIdentifier(const QString& identifier) {
    return identifier.startsWith(QLatin1String("com.apple."));
}

ActivationPolicy scanPolicy(const QString& bundleID, ActivationPolicy reported) {
    if (bundleID == QLatin1String("com.apple.finder")) return ActivationPolicy::prohibited;
    if (reported == ActivationPolicy::accessory && isPlatformIdentifier(bundleID))
        return ActivationPolicy::prohibited;
    return reported;
}

}  // namespace brisolo::macos_backend
