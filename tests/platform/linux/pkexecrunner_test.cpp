#include "platform/linux/pkexecrunner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>

#include "support/childprocess.h"
#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

using namespace std::chrono_literals;
using brisolo::testing::ChildProcess;

class AsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the prompt-free path is taken only as root";
    }
    PkexecRunner runner;
};

TEST_F(AsRoot, TrueExactlyWhenTheLineExitsWithZero) {
    struct Case {
        const char* line;
        bool ok;
    };
    const Case cases[] = {
        {"true", true},
        {"exit 0", true},
        {"false", false},
        {"exit 126", false},
        {"exit 255", false},
        {"kill -TERM $$", false},  // ended by a signal: no exit status at all
        {"false ; true", true},    // the last command decides
        {"true ; false", false},
        {"/nonexistent/program", false},
        {"echo to-stderr >&2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(runner.run(c.line), c.ok);
    }
}

TEST_F(AsRoot, RunsTheLineWithRootRights) {
    brisolo::testing::TempDir dir;
    const QString file = dir.filePath("out");
    ASSERT_TRUE(runner.run("id -u > '" + file + "'"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().trimmed(), "0");
}

TEST(PkexecRunner, WithoutRootAndWithoutAgentTheAnswerIsFalse) {
    // As nobody the runner goes through pkexec, which finds no polkit agent here (127).
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
    ChildProcess probe({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        "--", PKEXEC_PROBE, "true"},
                       true);
    ASSERT_TRUE(probe.started());
    EXPECT_EQ(probe.readLine(60s), "false");
    EXPECT_TRUE(brisolo::testing::exitedWith(probe.waitExit(10s), 0));
}

}  // namespace
}  // namespace brisolo::linux_backend
