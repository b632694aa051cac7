#include "memory/formatbytes.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cstdio>

namespace brisolo {
namespace {

constexpr uint64_t MiB = 1ull << 20;
constexpr uint64_t GiB = 1ull << 30;

struct Case {
    const char* name;
    uint64_t amount;
    int decimals;
    const char* expected;
};

const Case kCases[] = {
    {"zero", 0, 1, "0 MB"},
    {"just under half a MiB rounds down", 524287, 1, "0 MB"},
    {"half a MiB rounds away from zero", 524288, 1, "1 MB"},
    {"one byte under a GiB stays in MB", GiB - 1, 1, "1024 MB"},
    {"one GiB, one decimal", GiB, 1, "1,0 GB"},
    {"one GiB, no decimals", GiB, 0, "1 GB"},
    {"one and a half GiB", GiB + GiB / 2, 1, "1,5 GB"},
    {"16 GiB, one decimal", 16 * GiB, 1, "16,0 GB"},
    {"16 GiB, no decimals", 16 * GiB, 0, "16 GB"},
    {"exact GB tie goes to even", 2 * GiB + GiB / 2, 0, "2 GB"},
    {"exact MB tie goes away from zero", 2 * MiB + MiB / 2, 1, "3 MB"},
    {"no unit above GB", static_cast<uint64_t>(1023.96 * GiB), 1, "1024,0 GB"},
    {"no grouping of thousands", 12345 * GiB, 1, "12345,0 GB"},
    {"largest amount", UINT64_MAX, 1, "17179869184,0 GB"},
};

// Qt applications take the locale from the environment; a German numeric locale must not
// change the text (no double comma, no grouping dots).
class FormatBytes : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "de_DE.UTF-8 missing: scripts/install-deps.sh generates it";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the German locale is not active";
    }
    void TearDown() override {
        std::setlocale(LC_ALL, m_previous.c_str());
        QLocale::setDefault(QLocale::c());
    }

private:
    std::string m_previous;
};

TEST_F(FormatBytes, TextsUnderAGermanLocale) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatBytes(c.amount, c.decimals).toStdString(), c.expected);
    }
}

TEST_F(FormatBytes, DecimalsPlayNoPartBelowAGibibyte) {
    for (int decimals : {0, 1, 3}) {
        EXPECT_EQ(formatBytes(300 * MiB, decimals).toStdString(), "300 MB");
    }
    EXPECT_EQ(formatBytes(3 * GiB + GiB / 4, 2).toStdString(), "3,25 GB");
}

}  // namespace
}  // namespace brisolo
