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

TEST(LaunchdScript, StopsInOrderThenPurge) {
    EXPECT_EQ(launchdScript({}), "/usr/sbin/purge");
    EXPECT_EQ(launchdScript({{"com.vendor.daemon", {}}, {{}, {812, 5, 0}}}),
              "/bin/launchctl bootout system/com.vendor.daemon || true ; /bin/kill -TERM 812 || "
              "true ; /usr/sbin/purge");
}

TEST(LaunchdScript, OnlyAPlainLabelReachesTheLineAndItStaysInsideTheQuotation) {
    const QString hostile[] = {"two words", "quo\"te",  "back\\slash",
                               "$(reboot)", "a;reboot", "line\nfeed",
                               "-flag",     "",         "a|b"};
    for (const QString& label : hostile) {
        SCOPED_TRACE(label.toStdString());
        const QString script = launchdScript({{label, {}}, {{}, {4100, 5, 0}}});
        EXPECT_EQ(script, "true ; /bin/kill -TERM 4100 || true ; /usr/sbin/purge");
        EXPECT_TRUE(osascriptSource(script).has_value());
    }
}

}  // namespace
}  // namespace brisolo::macos_backend
