#include "platform/macos/launchdcommands.h"

#include <gtest/gtest.h>

namespace brisolo::macos_backend {
namespace {

TEST(OsascriptSource, WrapsTheScriptForAdministratorPrivileges) {
    EXPECT_EQ(osascriptSource("/bin/kill -TERM 812 || true ; /usr/sbin/purge"),
              std::optional<QString>(
                  "do shell script \"/bin/kill -TERM 812 || true ; /usr/sbin/purge\" with "
                  "administrator privileges"));
    EXPECT_EQ(osascriptSource("/usr/sbin/purge\" & do shell script \"rm"), std::nullopt);
    EXPECT_EQ(osascriptSource("a\\\" b"), std::nullopt);
}

}  // namespace
}  // namespace brisolo::macos_backend
