#include <gtest/gtest.h>

#include <string>

#include "platform/linux/linuxprocesscontrol.h"

namespace brisolo::linux_backend {
namespace {

// A stat line as the kernel writes it (52 fields), with the command name as given.
std::string statLine(const std::string& comm, const std::string& state = "S",
                     const std::string& startTime = "123456") {
    std::string line = "812 (" + comm + ") " + state +
                       " 1 812 812 0 -1 4194304 131 0 0 0 2 1 0 0 20 0 1 0 " + startTime;
    for (int field = 23; field <= 52; ++field) line += " " + std::to_string(field);
    return line + "\n";
}

struct StatCase {
    const char* name;
    std::string text;
    std::optional<char> state;  // absent: the text must be rejected
    uint64_t startTime = 123456;
};

void PrintTo(const StatCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcStatParse : public ::testing::TestWithParam<StatCase> {};

TEST_P(ProcStatParse, FieldsAreCountedAfterTheLastParenthesis) {
    const StatCase& c = GetParam();
    const std::optional<ProcStat> parsed = parseProcStat(c.text);
    if (!c.state) {
        EXPECT_FALSE(parsed.has_value());
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->pid, 812);
    EXPECT_EQ(parsed->state, *c.state);
    EXPECT_EQ(parsed->startTime, c.startTime);
}

const std::string kPlain = statLine("bash");

INSTANTIATE_TEST_SUITE_P(
    Texts, ProcStatParse,
    ::testing::Values(
        StatCase{"plain", kPlain, 'S'},
        StatCase{"withoutTrailingNewline", kPlain.substr(0, kPlain.size() - 1), 'S'},
        StatCase{"parenthesesInName", statLine(") ) ("), 'S'},
        StatCase{"spacesInName", statLine("Web Content"), 'S'},
        StatCase{"newlineInName", statLine("a\nb"), 'S'},
        StatCase{"fakeFieldsInName", statLine("x) Z 1 2 3 4 5"), 'S'},
        StatCase{"emptyName", statLine(""), 'S'},
        StatCase{"zombieIsStillParsed", statLine("bash", "Z"), 'Z'},
        StatCase{"largestStartTime", statLine("bash", "S", "18446744073709551615"), 'S',
                 18446744073709551615u},
        StatCase{"empty", "", std::nullopt}, StatCase{"onlyPid", "812", std::nullopt},
        StatCase{"noClosingParenthesis", "812 (bash S 1 2 3", std::nullopt},
        StatCase{"truncatedAfterState", "812 (bash) S 1 812", std::nullopt},
        StatCase{"truncatedInsideStartTime", kPlain.substr(0, kPlain.find("123456") + 3),
                 std::nullopt},
        StatCase{"startTimeOverflows", statLine("bash", "S", "18446744073709551616"), std::nullopt},
        StatCase{"startTimeNotANumber", statLine("bash", "S", "12a456"), std::nullopt},
        StatCase{"startTimeNegative", statLine("bash", "S", "-5"), std::nullopt},
        StatCase{"stateTooLong", statLine("bash", "SS"), std::nullopt},
        StatCase{"doubleSpaceShiftsFields", statLine("bash", " S"), std::nullopt},
        StatCase{"pidNotANumber", "x" + kPlain.substr(3), std::nullopt},
        StatCase{"pidZero", "0" + kPlain.substr(3), std::nullopt},
        StatCase{"binaryGarbage", std::string("\0\xff)\0 ", 5), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct UidCase {
    const char* name;
    std::string text;
    std::optional<uint32_t> uid;
};

void PrintTo(const UidCase& c, std::ostream* os) {
    *os << c.name;
}

class EffectiveUidParse : public ::testing::TestWithParam<UidCase> {};

TEST_P(EffectiveUidParse, SecondValueOfTheUidLine) {
    EXPECT_EQ(parseEffectiveUid(GetParam().text), GetParam().uid);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EffectiveUidParse,
    ::testing::Values(UidCase{"realDiffersFromEffective",
                              "Name:\tsu\nUmask:\t0022\nState:\tS "
                              "(sleeping)\nUid:\t1000\t0\t0\t0\nGid:\t1000\t1000\t1000\t1000\n",
                              0},
                      UidCase{"spacesInsteadOfTabs", "Uid:  501  502  501  501\n", 502},
                      UidCase{"lastLineWithoutNewline", "Name:\tx\nUid:\t7\t8\t7\t7", 8},
                      UidCase{"nobody", "Uid:\t65534\t65534\t65534\t65534\n", 65534},
                      UidCase{"noUidLine", "Name:\tx\nGid:\t1\t1\t1\t1\n", std::nullopt},
                      UidCase{"uidOnlyInsideAnotherLine", "Name:\tUid: 1 2\nXUid:\t3\t4\n",
                              std::nullopt},
                      UidCase{"oneValueOnly", "Uid:\t1000\n", std::nullopt},
                      UidCase{"notANumber", "Uid:\t1000\tabc\t1000\t1000\n", std::nullopt},
                      UidCase{"negative", "Uid:\t1000\t-1\t1000\t1000\n", std::nullopt},
                      UidCase{"overflows", "Uid:\t1\t4294967296\t1\t1\n", std::nullopt},
                      UidCase{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisolo::linux_backend
