#include "platform/macos/platformcode.h"

#include <gtest/gtest.h>

namespace brisolo::macos_backend {
namespace {

TEST(SystemPathPrefixes, AreTheEightDirectoriesInOrder) {
    const QStringList expected{"/System/",  "/usr/libexec/", "/usr/sbin/", "/usr/bin/",
                               "/usr/lib/", "/sbin/",        "/bin/",      "/Library/Apple/"};
    EXPECT_EQ(systemPathPrefixes(), expected);
}

TEST(ScanPolicy, FinderAndApplesBackgroundAppsAreTheDesktopsOwn) {
    using enum ActivationPolicy;
    struct Case {
        const char* name;
        const char* bundleID;
        ActivationPolicy reported, expected;
    };
    const Case cases[] = {
        {"regular apple app", "com.apple.Safari", regular, regular},
        {"accessory apple app", "com.apple.helper", accessory, prohibited},
        {"accessory other vendor", "org.example.Tray", accessory, accessory},
        {"finder regular", "com.apple.finder", regular, prohibited},
        {"finder accessory", "com.apple.finder", accessory, prohibited},
        {"finder differs by case", "com.apple.Finder", regular, regular},
        {"apple without the dot", "com.applesoft.tray", accessory, accessory},
        {"prohibited stays", "org.example.Daemon", prohibited, prohibited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanPolicy(QString::fromLatin1(c.bundleID), c.reported), c.expected);
    }
}

}  // namespace
}  // namespace brisolo::macos_backend
