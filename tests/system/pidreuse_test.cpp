#include <gtest/gtest.h>
#include <unistd.h>

#include "support/childprocess.h"

namespace {

using namespace std::chrono_literals;
using brisolo::testing::ChildProcess;

TEST(PidReuse, NothingIsSignalledOnTheUserOrTheRootPath) {
    if (::geteuid() != 0) GTEST_SKIP() << "a pid namespace of our own needs root";
    ChildProcess helper({"/usr/bin/unshare", "-pf", "--mount-proc", PIDREUSE_HELPER}, true);
    ASSERT_TRUE(helper.started());
    if (helper.readLine(10s) != "started") GTEST_SKIP() << "unshare is not permitted here";
    int checks = 0;
    while (const auto line = helper.readLine(60s)) {
        SCOPED_TRACE(*line);
        EXPECT_EQ(line->rfind("PASS ", 0), 0u);
        ++checks;
    }
    const auto status = helper.waitExit(10s);
    if (brisolo::testing::exitedWith(status, 77))
        GTEST_SKIP() << "the kernel did not hand out the chosen pid";
    EXPECT_TRUE(brisolo::testing::exitedWith(status, 0));
    EXPECT_GT(checks, 0);
}

}  // namespace
