#include "window/find/TextMatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Replacement {
    const char* needle;
    bool matchCase;
    bool wholeCell;
    std::string cell;
    std::string expected; // the cell with its matches replaced by "<>"; empty when it holds none
};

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
                                         Replacement{"", false, false, "anything", ""}));

} // namespace
