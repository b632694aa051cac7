#include "platform/safelabel.h"

#include <gtest/gtest.h>

namespace brisolo {
namespace {

TEST(IsSafeLabel, AcceptsPlainLabelsOnly) {
    struct Row {
        const char* label;
        bool safe;
    };
    const Row rows[] = {
        {"com.vendor.agent", true},
        {"a_b-c.9", true},
        {"X", true},
        {"", false},
        {"a b", false},
        {"a\"b", false},
        {"a\\b", false},
        {"a/b", false},
        {"a;b", false},
        {"$(id)", false},
        {"a\n", false},
        {"a\nb", false},
        {"-x", false},
        {"a\tb", false},
        {"café", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(isSafeLabel(QString::fromUtf8(row.label)), row.safe);
    }
    EXPECT_FALSE(isSafeLabel(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

}  // namespace
}  // namespace brisolo
