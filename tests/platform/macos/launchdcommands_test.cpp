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

TEST(LaunchdAdminCommands, PidsBelowOneNeverReachKill) {
    // kill reads 0 as the script's process group and -1 as every process.
    for (const int32_t pid : {0, -1, -812}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(LaunchdAdminCommands().terminateProcess({pid, 0, 0}), "true");
    }
    EXPECT_EQ(LaunchdAdminCommands().terminateProcess({812, 0, 0}), "/bin/kill -TERM 812 || true");
}

}  // namespace
}  // namespace brisolo::macos_backend
