#include "window/find/TextMatch.h"

#include "../catalogue/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Replacement {
    const char* needle;
    bool matchCase;
    bool wholeCell;
    std::string cell;
    std::string expected; // the cell with its matches replaced by "<>"; empty when it holds none
};

// Named by the case's own name, so that the test's name is the same in every build.
void PrintTo(const Replacement&, std::ostream* out)
{
    *out << "as its name says";
}

class TextMatchReplaces : public testing::TestWithParam<Replacement> {};

// Each match is replaced where it stands in the cell, also when folding changed the length of a
// character before it (the Kelvin sign folds to a one-byte "k", "Ⱥ" to three bytes).
TEST_P(TextMatchReplaces, EveryMatchWhereItStands)
{
    const Replacement& c = GetParam();
    const TextMatch match(QString::fromUtf8(c.needle), c.matchCase, c.wholeCell);
    ASSERT_EQ(match.matches(c.cell), !c.expected.empty());
    if (!c.expected.empty()) {
        EXPECT_EQ(match.replaced(c.cell, "<>"), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextMatchReplaces,
                         testing::Values(Replacement{"ёлка", false, false, "Ёлка и ЁЛКА", "<> и <>"},
                                         Replacement{"ёлка", false, false, "Елка", ""},
                                         Replacement{"ёлка", true, false, "Ёлка и ёлка", "Ёлка и <>"},
                                         Replacement{"ёлка", false, true, "ЁЛКА", "<>"},
                                         Replacement{"ёлка", false, true, "ёлка ", ""},
                                         Replacement{"σοφία", false, false, "ΣΟΦΊΑ", "<>"},
                                         Replacement{"ab", false, false, "\u212Aab-AB", "\u212A<>-<>"},
                                         Replacement{"k", false, false, "x\u212Ay", "x<>y"},
                                         Replacement{"b", false, false, "\u023A\u023Ab", "\u023A\u023A<>"},
                                         Replacement{"aa", false, false, "aaa", "<>a"},
                                         Replacement{"x", false, false,
                                                     std::string("\xFF"
                                                                 "X\xC3",
                                                                 3),
                                                     std::string("\xFF<>\xC3", 4)},
                                         Replacement{"", false, false, "anything", ""}),
                         [](const testing::TestParamInfo<Replacement>& info) {
                             return CaseName(info.index,
                                             std::string(info.param.needle) + " " + info.param.cell);
                         });

struct Rewrite {
    const char* needle;
    bool matchCase;
    bool wholeCell;
    std::string cell;
    std::string replacement;
    std::string expected; // the cell with its matches replaced
    bool stillFound;      // whether that holds a match
};

void PrintTo(const Rewrite&, std::ostream* out)
{
    *out << "as its name says";
}

class TextMatchRewrites : public testing::TestWithParam<Rewrite> {};

// What a replacement writes holds a match still when the replacement holds one, or makes one with
// what stands beside it, in its case or not; told without folding it again, as a search of it tells.
TEST_P(TextMatchRewrites, TellsWhetherWhatItWroteHoldsAMatch)
{
    const Rewrite& c = GetParam();
    const TextMatch match(QString::fromUtf8(c.needle), c.matchCase, c.wholeCell);
    ASSERT_TRUE(match.matches(c.cell));
    ASSERT_EQ(match.matches(c.expected), c.stillFound);
    // Written after what the text held, twice with the same room, as replace all writes its cells.
    std::string written = "before|";
    TextMatch::Scratch scratch;
    for (int time = 1; time <= 2; ++time) {
        EXPECT_EQ(match.appendReplaced(c.cell, c.replacement, written, scratch), c.stillFound) << time;
        written += '|';
    }
    EXPECT_EQ(written, "before|" + c.expected + '|' + c.expected + '|');
    EXPECT_EQ(match.replaced(c.cell, c.replacement), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextMatchRewrites,
                         testing::Values(Rewrite{"ab", false, false, "aabb", "ab", "aabb", true},
                                         Rewrite{"ab", false, false, "xaby", "-", "x-y", false},
                                         Rewrite{"ab", false, false, "AAB", "b", "Ab", true},
                                         Rewrite{"ab", false, false, "ab", "xAB", "xAB", true},
                                         Rewrite{"ab", true, false, "aab", "b", "ab", true},
                                         Rewrite{"ab", true, false, "Aab", "b", "Ab", false},
                                         Rewrite{"ka", false, false, "\u212Aka", "a", "\u212Aa", true},
                                         Rewrite{"ka", false, false, "\u212Aka", "b", "\u212Ab", false},
                                         Rewrite{"ёлка", false, true, "Ёлка", "ЁЛКА", "ЁЛКА", true},
                                         Rewrite{"ёлка", false, true, "ёлка", "ель", "ель", false}),
                         [](const testing::TestParamInfo<Rewrite>& info) {
                             return CaseName(info.index, info.param.cell + " " + info.param.replacement);
                         });

} // namespace
