#include "platform/codeorigin.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace brisolo {
namespace {

using testing::FakeCodeOrigin;

TEST(IsSystemPath, PrefixesDecideAloneAndEverythingElseGoesToTheOrigin) {
    struct Case {
        const char* name;
        QString path;
        OriginVerdict verdict;
        bool expected;
        bool originAsked;
    };
    const Case cases[] = {
        {.name = "usr local is no prefix",
         .path = "/usr/local/bin/tool",
         .verdict = OriginVerdict::other,
         .expected = false,
         .originAsked = true},
        {.name = "usr local platform-owned",
         .path = "/usr/local/bin/tool",
         .verdict = OriginVerdict::platform,
         .expected = true,
         .originAsked = true},
        {.name = "application support is not apple",
         .path = "/Library/Application Support/Vendor/agent",
         .verdict = OriginVerdict::other,
         .expected = false,
         .originAsked = true},
        {.name = "library apple",
         .path = "/Library/Apple/usr/bin/x",
         .verdict = OriginVerdict::other,
         .expected = true,
         .originAsked = false},
        {.name = "system without slash",
         .path = "/System",
         .verdict = OriginVerdict::other,
         .expected = false,
         .originAsked = true},
        {.name = "system library",
         .path = "/System/Library/x",
         .verdict = OriginVerdict::other,
         .expected = true,
         .originAsked = false},
        {.name = "bin",
         .path = "/bin/ls",
         .verdict = OriginVerdict::other,
         .expected = true,
         .originAsked = false},
        {.name = "prefix is case-sensitive",
         .path = "/USR/bin/x",
         .verdict = OriginVerdict::other,
         .expected = false,
         .originAsked = true},
        {.name = "vanished file",
         .path = "/opt/gone/agent",
         .verdict = OriginVerdict::cannotEvaluate,
         .expected = true,
         .originAsked = true},
        {.name = "platform code outside prefixes",
         .path = "/opt/vendor/app",
         .verdict = OriginVerdict::platform,
         .expected = true,
         .originAsked = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCodeOrigin origin;
        origin.prefixes = {"/System/", "/usr/bin/", "/bin/", "/Library/Apple/"};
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
