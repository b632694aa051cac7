#include "platform/linux/readfile.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace brisolo::linux_backend {
namespace {

TEST(ReadWholeFile, StopsExactlyAtItsLimit) {
    testing::TempDir dir;
    // Larger than one read of 64 KiB, so that the limit falls inside a later read.
    QByteArray content(200000, 'a');
    for (qsizetype i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    const QByteArray path = dir.write("file", content).toLocal8Bit();
    struct Case {
        const char* name;
        qsizetype limit;
        qsizetype expected;
    };
    const Case cases[] = {
        {.name = "inside the first read", .limit = 10, .expected = 10},
        {.name = "one read exactly", .limit = 65536, .expected = 65536},
        {.name = "inside a later read", .limit = 70000, .expected = 70000},
        {.name = "the file's size", .limit = 200000, .expected = 200000},
        {.name = "beyond the file", .limit = 500000, .expected = 200000},
        {.name = "nothing", .limit = 0, .expected = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> data = readWholeFile(path.constData(), c.limit);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(*data, content.left(c.expected));
    }
}

TEST(ReadWholeFile, ReadsProcFilesAndFailsOnMissingOnes) {
    const std::optional<QByteArray> status = readWholeFile("/proc/self/status", 65536);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->startsWith("Name:"));
    EXPECT_TRUE(status->contains("\nUid:"));
    EXPECT_FALSE(readWholeFile("/nonexistent/file", 10).has_value());
}

}  // namespace
}  // namespace brisolo::linux_backend
