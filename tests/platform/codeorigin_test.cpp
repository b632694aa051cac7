#include "platform/codeorigin.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace brisolo {
namespace {

using testing::FakeCodeOrigin;

TEST(SystemPathPrefixes, AreTheEightDirectoriesInOrder) {
    const QStringList expected{"/System/",  "/usr/libexec/", "/usr/sbin/", "/usr/bin/",
                               "/usr/lib/", "/sbin/",        "/bin/",      "/Library/Apple/"};
    EXPECT_EQ(systemPathPrefixes(), expected);
}

TEST(IsSystemPath, PrefixesDecideAloneAndEverythingElseGoesToTheOrigin) {
    struct Case {
        const char* name;
        QString path;
        OriginVerdict verdict;
        bool expected;
        bool originAsked;
    };
    const Case cases[] = {
        {"usr local is no prefix", "/usr/local/bin/tool", OriginVerdict::other, false, true},
        {"usr local platform-owned", "/usr/local/bin/tool", OriginVerdict::platform, true, true},
        {"application support is not apple", "/Library/Application Support/Vendor/agent",
         OriginVerdict::other, false, true},
        {"library apple", "/Library/Apple/usr/bin/x", OriginVerdict::other, true, false},
        {"system without slash", "/System", OriginVerdict::other, false, true},
        {"system library", "/System/Library/x", OriginVerdict::other, true, false},
        {"bin", "/bin/ls", OriginVerdict::other, true, false},
        {"prefix is case-sensitive", "/USR/bin/x", OriginVerdict::other, false, true},
        {"vanished file", "/opt/gone/agent", OriginVerdict::cannotEvaluate, true, true},
        {"platform code outside prefixes", "/opt/vendor/app", OriginVerdict::platform, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCodeOrigin origin;
        origin.verdicts.insert(c.path, c.verdict);
        EXPECT_EQ(isSystemPath(origin, c.path), c.expected);
        EXPECT_EQ(!origin.asked.isEmpty(), c.originAsked);
    }
}

TEST(IsAppleSigned, OnlyAnEvaluatedForeignVerdictIsFalse) {
    FakeCodeOrigin origin;
    origin.verdicts = {{"/a", OriginVerdict::platform},
                       {"/b", OriginVerdict::cannotEvaluate},
                       {"/c", OriginVerdict::other}};
    EXPECT_TRUE(isAppleSigned(origin, "/a"));
    EXPECT_TRUE(isAppleSigned(origin, "/b"));
    EXPECT_FALSE(isAppleSigned(origin, "/c"));
}

}  // namespace
}  // namespace brisolo
