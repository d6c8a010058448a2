#include "window/TabularText.h"

#include <gtest/gtest.h>

namespace {

struct TabularCase {
    std::string text;
    CellRange cells;
};

class ReadTabularTextTest : public testing::TestWithParam<TabularCase> {};

TEST_P(ReadTabularTextTest, ReadsWhatSpreadsheetsWrite)
{
    EXPECT_EQ(ReadTabularText(GetParam().text), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadTabularTextTest,
                         testing::Values(TabularCase{"", {}}, TabularCase{"a", {{"a"}}},
                                         TabularCase{"a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
                                         TabularCase{"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
                                         TabularCase{"a\n\nb", {{"a"}, {""}, {"b"}}},
                                         TabularCase{"\t\n", {{"", ""}}},
                                         TabularCase{"\"x\ty\"\t\"line\nbreak\"\t\"say \"\"hi\"\"\"",
                                                     {{"x\ty", "line\nbreak", "say \"hi\""}}},
                                         TabularCase{"a\"b\t\"\"", {{"a\"b", ""}}},
                                         TabularCase{"\"open\ttab", {{"open\ttab"}}},
                                         TabularCase{"\"q\"tail\tz", {{"qtail", "z"}}}));

TEST(WriteTabularTextTest, ReadsBackAsTheSameCells)
{
    const CellRange cells{{"Война и мир", "a\tb", ""}, {"line\nbreak", "\"quoted\"", "cr\r"}, {"", "", "x"}};
    const std::string text = WriteTabularText(cells);
    EXPECT_EQ(text, "Война и мир\t\"a\tb\"\t\n\"line\nbreak\"\t\"\"\"quoted\"\"\"\t\"cr\r\"\n\t\tx");
    EXPECT_EQ(ReadTabularText(text), cells);
}

} // namespace
