#include "platform/linux/appunits.h"

#include <gtest/gtest.h>

namespace brisolo::linux_backend {
namespace {

TEST(UnescapeUnitName, DecodesOnlyBackslashXAndTwoHexDigits) {
    struct Case {
        const char* name;
        QString unit;
        QString expected;
    };
    const Case cases[] = {
        {"dash", "my\\x2dapp", "my-app"},
        {"upper-case digits", "my\\x2Dapp", "my-app"},
        {"two bytes of one character", "caf\\xc3\\xa9", "café"},
        {"minus sign", "a\\x-1", "a\\x-1"},
        {"plus sign", "a\\x+f", "a\\x+f"},
        {"blank", "a\\x 9", "a\\x 9"},
        {"one digit before a NUL", QString("a\\x5") + QChar(0) + "b",
         QString("a\\x5") + QChar(0) + "b"},
        {"one digit at the end", "a\\x5", "a\\x5"},
        {"not hex", "a\\xg0", "a\\xg0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unescapeUnitName(c.unit), c.expected);
    }
}

TEST(AppIdsFromUnit, ReadTheDesktopConventionForScopesAndServices) {
    struct Case {
        const char* unit;
        QStringList expected;
    };
    const Case cases[] = {
        {"app-gnome-org.gnome.Terminal-4242.scope",
         {"org.gnome.Terminal", "gnome-org.gnome.Terminal"}},
        {"app-flatpak-org.mozilla.firefox-12345.scope",
         {"org.mozilla.firefox", "flatpak-org.mozilla.firefox"}},
        {"app-gnome-org.gnome.Nautilus@a1b2.service",
         {"org.gnome.Nautilus", "gnome-org.gnome.Nautilus"}},
        {"app-kde-my\\x2dapp-99.scope", {"my-app", "kde-my-app"}},
        {"app-firefox-1.scope", {"firefox"}},
        {"app-org.example.Plain.service", {"org.example.Plain"}},
        {"app-gnome-caf\\xc3\\xa9-7.scope", {"café", "gnome-café"}},
        {"app-broken-\\xz1-7.scope", {"\\xz1", "broken-\\xz1"}},
        {"app-1234.scope", {}},
        {"app-.scope", {}},
        {"app-gnome-x.slice", {}},
        {"app.slice", {}},
        {"session-2.scope", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(appIdsFromUnit(QString::fromUtf8(c.unit)), c.expected);
    }
}

TEST(AppUnitFromCgroup, FindsTheInnermostAppUnit) {
    struct Case {
        const char* name;
        const char* cgroup;
        QString expected;
    };
    const Case cases[] = {
        {"unified",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.gnome.Terminal-4242.scope\n",
         "app-gnome-org.gnome.Terminal-4242.scope"},
        {"service below the slice",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.gnome.Nautilus@a1.service\n",
         "app-gnome-org.gnome.Nautilus@a1.service"},
        {"legacy hierarchy",
         "12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/"
         "app.slice/"
         "app-flatpak-org.x.Y-77.scope\n",
         "app-flatpak-org.x.Y-77.scope"},
        {"controller lines do not count", "5:cpu:/app-gnome-x-1.scope\n", ""},
        {"no app", "0::/user.slice/user-1000.slice/session-2.scope\n", ""},
        {"container root", "0::/\n", ""},
        {"garbage", "no colons here\n::\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appUnitFromCgroup(QString::fromUtf8(c.cgroup)), c.expected);
    }
}

}  // namespace
}  // namespace brisolo::linux_backend
