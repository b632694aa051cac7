#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>

namespace brisolo {
namespace {

// The same rules for kernel bytes and for tool text; the process-table tests hold the
// columns' cases.
TEST(ParseDecimal, DigitsFillTheTextAndFitTheType) {
    struct Case {
        const char* text;
        Sign sign;
        std::optional<int64_t> asInt32;  // int32_t, widened
        std::optional<uint64_t> asUint32;
    };
    const Case cases[] = {
        {"0", Sign::none, 0, 0},
        {"007", Sign::none, 7, 7},
        {"2147483647", Sign::none, INT32_MAX, 2147483647u},
        {"2147483648", Sign::none, std::nullopt, 2147483648u},
        {"4294967295", Sign::none, std::nullopt, UINT32_MAX},
        {"4294967296", Sign::none, std::nullopt, std::nullopt},
        {"99999999999999999999999", Sign::none, std::nullopt, std::nullopt},
        {"-1", Sign::none, std::nullopt, std::nullopt},
        {"+1", Sign::none, std::nullopt, std::nullopt},
        {"-1", Sign::allowed, -1, std::nullopt},
        {"+1", Sign::allowed, 1, 1u},
        {"-0", Sign::allowed, 0, 0u},
        {"-2147483648", Sign::allowed, INT32_MIN, std::nullopt},
        {"-2147483649", Sign::allowed, std::nullopt, std::nullopt},
        {"-", Sign::allowed, std::nullopt, std::nullopt},
        {"+-1", Sign::allowed, std::nullopt, std::nullopt},
        {"", Sign::none, std::nullopt, std::nullopt},
        {" 1", Sign::none, std::nullopt, std::nullopt},
        {"1 ", Sign::none, std::nullopt, std::nullopt},
        {"1e3", Sign::none, std::nullopt, std::nullopt},
        {"0x10", Sign::none, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.sign == Sign::allowed ? " signed" : ""));
        const auto int32 = parseDecimal<int32_t>(std::string_view(c.text), c.sign);
        EXPECT_EQ(int32 ? std::optional<int64_t>(*int32) : std::nullopt, c.asInt32);
        const auto uint32 = parseDecimal<uint32_t>(std::string_view(c.text), c.sign);
        EXPECT_EQ(uint32 ? std::optional<uint64_t>(*uint32) : std::nullopt, c.asUint32);
        // Text reads as bytes do.
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(parseDecimal<int32_t>(QStringView(text), c.sign), int32);
    }
    EXPECT_EQ(parseDecimal<uint64_t>(std::string_view("18446744073709551615")), UINT64_MAX);
    EXPECT_EQ(parseDecimal<uint64_t>(std::string_view("18446744073709551616")), std::nullopt);
    // A digit of another script is no digit, nor is a character past Latin-1 that narrows
    // to one.
    EXPECT_EQ(parseDecimal<int32_t>(QStringView(u"\u0661")), std::nullopt);
    EXPECT_EQ(parseDecimal<int32_t>(QStringView(u"\u0131")), std::nullopt);
}

}  // namespace
}  // namespace brisolo
