#include "ui/viewrules.h"

#include <gtest/gtest.h>

#include <limits>

#include "memory/formatbytes.h"
#include "support/qtprinters.h"

namespace brisolo {
namespace {

constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// A reading of `total` with `used` bytes in use, all of it application memory.
MemSnapshot reading(uint64_t total, uint64_t used, int64_t pressure = 1) {
    return {.total = total, .app = used, .pressure = pressure};
}

TEST(PressureCaption, ByExactLevel) {
    struct Row {
        const char* name;
        int64_t pressure;
        const char* caption;
    } rows[] = {
        {.name = "normal", .pressure = 1, .caption = "SPEICHERDRUCK NORMAL"},
        {.name = "raised", .pressure = 2, .caption = "SPEICHERDRUCK ERHÖHT"},
        {.name = "not a kernel level", .pressure = 3, .caption = "SPEICHERDRUCK NORMAL"},
        {.name = "critical", .pressure = 4, .caption = "SPEICHERDRUCK KRITISCH"},
        {.name = "zero", .pressure = 0, .caption = "SPEICHERDRUCK NORMAL"},
        {.name = "negative", .pressure = -4, .caption = "SPEICHERDRUCK NORMAL"},
        {.name = "huge",
         .pressure = std::numeric_limits<int64_t>::max(),
         .caption = "SPEICHERDRUCK NORMAL"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pressureCaption(row.pressure), QString::fromUtf8(row.caption)) << row.name;
}

TEST(PressureTint, PressureFirstThenShareOfUse) {
    struct Row {
        const char* name;
        MemSnapshot now;
        Tint tint;
    } rows[] = {
        {.name = "critical, little used",
         .now = reading(16 * kGiB, 1 * kGiB, 4),
         .tint = Tint::red},
        {.name = "raised", .now = reading(16 * kGiB, 1 * kGiB, 2), .tint = Tint::orange},
        {.name = "raised and over 90 %", .now = reading(100, 91, 2), .tint = Tint::red},
        {.name = "level 3 is above 2",
         .now = reading(16 * kGiB, 1 * kGiB, 3),
         .tint = Tint::orange},
        {.name = "exactly 90 %", .now = reading(100, 90), .tint = Tint::orange},
        {.name = "just over 90 %", .now = reading(1000, 901), .tint = Tint::red},
        {.name = "exactly 75 %", .now = reading(100, 75), .tint = Tint::green},
        {.name = "80 % with normal pressure", .now = reading(100, 80), .tint = Tint::orange},
        {.name = "idle", .now = reading(16 * kGiB, 4 * kGiB), .tint = Tint::green},
        {.name = "no total", .now = reading(0, 5 * kGiB), .tint = Tint::green},
        {.name = "more used than installed", .now = reading(kGiB, kMax / 2), .tint = Tint::red},
        {.name = "everything at the limit", .now = reading(kMax, kMax), .tint = Tint::red},
    };
    for (const Row& row : rows) EXPECT_EQ(pressureTint(row.now), row.tint) << row.name;
}

TEST(RemainingText, WholeSecondsOrAlmostDone) {
    struct Row {
        const char* name;
        int64_t eta;
        const char* text;
    } rows[] = {
        {.name = "nothing left", .eta = 0, .text = "gleich fertig"},
        {.name = "one second", .eta = 1, .text = "noch ca. 1 s"},
        {.name = "overdue", .eta = -1, .text = "gleich fertig"},
        {.name = "twelve", .eta = 12, .text = "noch ca. 12 s"},
        {.name = "largest",
         .eta = std::numeric_limits<int64_t>::max(),
         .text = "noch ca. 9223372036854775807 s"},
        {.name = "smallest", .eta = std::numeric_limits<int64_t>::min(), .text = "gleich fertig"},
    };
    for (const Row& row : rows) EXPECT_EQ(remainingText(row.eta), row.text) << row.name;
}

TEST(FreedAmount, OnlyAReductionOfUsedMemoryCounts) {
    struct Row {
        const char* name;
        std::optional<MemSnapshot> before, after;
        uint64_t freed;
        const char* text;
    } rows[] = {
        {.name = "6 GiB to 5 GiB",
         .before = reading(16 * kGiB, 6 * kGiB),
         .after = reading(16 * kGiB, 5 * kGiB),
         .freed = kGiB,
         .text = "1,0 GB"},
        {.name = "grew",
         .before = reading(16 * kGiB, 5 * kGiB),
         .after = reading(16 * kGiB, 6 * kGiB),
         .freed = 0,
         .text = "0 MB"},
        {.name = "unchanged",
         .before = reading(16 * kGiB, 5 * kGiB),
         .after = reading(16 * kGiB, 5 * kGiB),
         .freed = 0,
         .text = "0 MB"},
        {.name = "no after",
         .before = reading(16 * kGiB, 5 * kGiB),
         .after = std::nullopt,
         .freed = 0,
         .text = "0 MB"},
        {.name = "no before",
         .before = std::nullopt,
         .after = reading(16 * kGiB, 5 * kGiB),
         .freed = 0,
         .text = "0 MB"},
        {.name = "whole range",
         .before = reading(kMax, kMax),
         .after = reading(kMax, 0),
         .freed = kMax,
         .text = "17179869184,0 GB"},
    };
    for (const Row& row : rows) {
        const uint64_t freed = freedAmount(row.before, row.after);
        EXPECT_EQ(freed, row.freed) << row.name;
        EXPECT_EQ(formatBytes(freed, 1), row.text) << row.name;
    }
    // A drop of the file cache alone is not used memory given back.
    MemSnapshot before = reading(16 * kGiB, 5 * kGiB), after = before;
    before.cached = 8 * kGiB;
    EXPECT_EQ(freedAmount(before, after), 0u);
}

TEST(SelectionSummary, CountsAndSumsTheTickedOnes) {
    const auto app = [](uint64_t bytes, bool selected) {
        return AppTarget{
            .id = 1, .name = {}, .bundleID = {}, .icon = {}, .bytes = bytes, .selected = selected};
    };
    const auto service = [](uint64_t bytes, bool selected) {
        return ServiceTarget{.id = 2,
                             .name = {},
                             .detail = {},
                             .kind = {},
                             .isRoot = false,
                             .bytes = bytes,
                             .selected = selected};
    };
    struct Row {
        const char* name;
        QList<AppTarget> apps;
        QList<ServiceTarget> services;
        const char* text;
    } rows[] = {
        {.name = "both empty", .apps = {}, .services = {}, .text = "0 ausgewählt · 0 MB"},
        {.name = "passes one GiB",
         .apps = {app(600 * kMiB, true)},
         .services = {service(500 * kMiB, true)},
         .text = "2 ausgewählt · 1,1 GB"},
        {.name = "stays below",
         .apps = {app(300 * kMiB, true), app(200 * kMiB, true)},
         .services = {},
         .text = "2 ausgewählt · 500 MB"},
        {.name = "unticked ones left out",
         .apps = {app(300 * kMiB, false)},
         .services = {service(200 * kMiB, true), service(kGiB, false)},
         .text = "1 ausgewählt · 200 MB"},
        {.name = "none ticked",
         .apps = {app(kGiB, false)},
         .services = {service(kGiB, false)},
         .text = "0 ausgewählt · 0 MB"},
        {.name = "largest single size",
         .apps = {},
         .services = {service(kMax, true)},
         .text = "1 ausgewählt · 17179869184,0 GB"},
        {.name = "a sum past the largest count stops there",
         .apps = {app(kMax, true)},
         .services = {service(2, true)},
         .text = "2 ausgewählt · 17179869184,0 GB"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(selectionSummary(row.apps, row.services), QString::fromUtf8(row.text))
            << row.name;
}

TEST(SegmentWidths, ShareOfTheBarWidth) {
    struct Row {
        const char* name;
        MemSnapshot snap;
        double width;
        std::array<double, 4> widths;
    } rows[] = {
        {.name = "a quarter in apps",
         .snap = {.total = 16 * kGiB, .app = 4 * kGiB},
         .width = 300,
         .widths = {75, 0, 0, 0}},
        {.name = "all four, in table order",
         .snap = {.total = 8 * kGiB,
                  .wired = kGiB,
                  .app = 2 * kGiB,
                  .compressed = 4 * kGiB,
                  .cached = 8 * kGiB},
         .width = 80,
         .widths = {20, 10, 40, 80}},
        {.name = "empty reading", .snap = {.total = 0}, .width = 300, .widths = {0, 0, 0, 0}},
        {.name = "no total but bytes",
         .snap = {.total = 0, .app = 1},
         .width = 300,
         .widths = {300, 0, 0, 0}},
        {.name = "no width",
         .snap = {.total = 16 * kGiB, .app = 4 * kGiB},
         .width = 0,
         .widths = {0, 0, 0, 0}},
        {.name = "negative width",
         .snap = {.total = 16 * kGiB, .app = 4 * kGiB},
         .width = -50,
         .widths = {0, 0, 0, 0}},
        {.name = "largest counts stay finite",
         .snap = {.total = 1, .app = kMax},
         .width = 300,
         .widths = {300.0 * static_cast<double>(kMax), 0, 0, 0}},
    };
    for (const Row& row : rows) {
        const auto widths = segmentWidths(row.snap, row.width);
        for (size_t i = 0; i < widths.size(); ++i)
            EXPECT_DOUBLE_EQ(widths[i], row.widths[i]) << row.name << " segment " << i;
    }
}

TEST(RingExtent, ClampedWithAStub) {
    struct Row {
        const char* name;
        double fraction, extent;
    } rows[] = {
        {.name = "empty", .fraction = 0, .extent = 0.004},
        {.name = "half", .fraction = 0.5, .extent = 0.5},
        {.name = "full", .fraction = 1, .extent = 1},
        {.name = "over", .fraction = 2.5, .extent = 1},
        {.name = "negative", .fraction = -1, .extent = 0.004},
        {.name = "not a number", .fraction = std::nan(""), .extent = 0.004},
        {.name = "infinite", .fraction = std::numeric_limits<double>::infinity(), .extent = 1},
    };
    for (const Row& row : rows) EXPECT_DOUBLE_EQ(ringExtent(row.fraction), row.extent) << row.name;
}

TEST(BytesFromDouble, SaturatesAtBothEnds) {
    struct Row {
        const char* name;
        double amount;
        uint64_t bytes;
    } rows[] = {
        {.name = "zero", .amount = 0, .bytes = 0},
        {.name = "one GiB", .amount = static_cast<double>(kGiB), .bytes = kGiB},
        {.name = "negative", .amount = -5, .bytes = 0},
        {.name = "not a number", .amount = std::nan(""), .bytes = 0},
        {.name = "2^64 - 1 as a double", .amount = static_cast<double>(kMax), .bytes = kMax},
        {.name = "infinite", .amount = std::numeric_limits<double>::infinity(), .bytes = kMax},
    };
    for (const Row& row : rows) EXPECT_EQ(bytesFromDouble(row.amount), row.bytes) << row.name;
    // QML sees the largest count as 2^64; its text is that of 2^64 - 1.
    EXPECT_EQ(ViewRules::formatBytes(static_cast<double>(kMax), 1), formatBytes(kMax, 1));
}

}  // namespace
}  // namespace brisolo
