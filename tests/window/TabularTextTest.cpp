/*
 * Checks that tab-separated text is split into rows of cells, and that cells written out as such
 * text read back unchanged. A table of short texts fixes the rules for line ends and quotes, and
 * the later tests add row and column limits, separators at many offsets in a long run, and the
 * round trip. Expected cells are compared as exact bytes.
 */
#include "window/text/TabularText.h"
#include "window/text/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

struct TabularCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::string text;
    CellRange cells;
};

// GoogleTest finds this by argument type and prints the name where it would otherwise dump the
// object's raw bytes.
void PrintTo(const TabularCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadTabularTextTest : public testing::TestWithParam<TabularCase> {};

TEST_P(ReadTabularTextTest, ReadsWhatSpreadsheetsWrite)
{
    EXPECT_EQ(ReadTabularText(GetParam().text), GetParam().cells);
}

// A line break ends a row and opens none after it: "a\n\n\n" is three rows, and empty text is
// none. Quotes around a whole cell are dropped and doubled ones inside become one.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadTabularTextTest,
    testing::Values(TabularCase{"Empty", "", {}}, TabularCase{"OneCell", "a", {{"a"}}},
                    TabularCase{"TwoRows", "a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
                    TabularCase{"WindowsLineEnds", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
                    TabularCase{"EmptyRowsKept", "a\n\n\n", {{"a"}, {""}, {""}}},
                    TabularCase{"OneEmptyCell", "\n", {{""}}}, TabularCase{"TrailingTab", "\t\n", {{"", ""}}},
                    TabularCase{"QuotedCells",
                                "\"x\ty\"\t\"line\nbreak\"\t\"say \"\"hi\"\"\"",
                                {{"x\ty", "line\nbreak", "say \"hi\""}}},
                    TabularCase{"QuoteInsideACell", "a\"b\t\"\"", {{"a\"b", ""}}},
                    // A quote that does not close before a separator is part of the text.
                    TabularCase{"QuotedWordThenText",
                                "\"Хоббит\", или Туда и обратно\tТолкин",
                                {{"\"Хоббит\", или Туда и обратно", "Толкин"}}},
                    TabularCase{"UnclosedQuote", "\"open\ttab\nnext", {{"\"open", "tab"}, {"next"}}},
                    TabularCase{"QuoteThenTail", "\"q\"tail\tz", {{"\"q\"tail", "z"}}}),
    [](const testing::TestParamInfo<TabularCase>& info) { return info.param.name; });

TEST(ReadTabularTextTest, StopsAtTheFirstRowPastTheLimitAndSkipsColumnsPastTheLast)
{
    std::vector<std::string> kept;
    const auto keep = [&](std::size_t row, std::size_t column, const TabularCell<char>& cell) {
        kept.push_back(std::to_string(row) + ":" + std::to_string(column) + "=" + cell.text());
    };
    EXPECT_EQ(ReadTabularText(std::string_view("a\tb\tc\nd\te\n"), 2, 2, keep), 2U);
    EXPECT_EQ(kept, (std::vector<std::string>{"0:0=a", "0:1=b", "1:0=d", "1:1=e"}));

    kept.clear();
    const std::string breaks(1'000'000, '\n');
    // The result is one past the limit of three rows, not the million in the text, while only the
    // three rows within it reach the callback, with one empty cell each.
    EXPECT_EQ(ReadTabularText(std::string_view(breaks), 3, 4, keep), 4U);
    EXPECT_EQ(kept.size(), 3U);

    // One unclosed quote at the start does not merge the rows below into one cell.
    kept.clear();
    EXPECT_EQ(ReadTabularText(std::string_view("\"a\nb\nc\nd\n"), 3, 4, keep), 4U);
}

TEST(ReadTabularTextTest, FindsEachSeparatorAnywhereInALongRunAmongOtherControlBytes)
{
    // Bytes at most '\r' that separate nothing, letters of two bytes, and a separator at every place,
    // so that a run read many bytes at a time is split where it should be and nowhere else.
    const std::string pattern("a\v\xD0\x96\f\x01\0b", 8);
    // Six copies of the eight bytes, 48 in all.
    std::string filler;
    while (filler.size() < 48)
        filler += pattern;
    for (const char separator : {'\t', '\n', '\r'}) {
        // The last byte is left out because a line break there would open no second row, unlike
        // the expected cells below.
        for (std::size_t at = 0; at + 1 < filler.size(); ++at) {
            std::string text = filler;
            text[at] = separator;
            const std::string before = filler.substr(0, at), after = filler.substr(at + 1);
            const CellRange expected =
                separator == '\t' ? CellRange{{before, after}} : CellRange{{before}, {after}};
            EXPECT_EQ(ReadTabularText(text), expected) << "separator " << int{separator} << " at " << at;
        }
    }
    EXPECT_EQ(ReadTabularText(filler), (CellRange{{filler}}));
}

TEST(WriteTabularTextTest, ReadsBackAsTheSameCells)
{
    const CellRange cells{{"Война и мир", "a\tb", ""}, {"line\nbreak", "\"quoted\"", "cr\r"}, {"", "", "x"}};
    const std::string text = WriteTabularText(cells);
    // Only cells holding a tab, a line break or a quote are quoted; empty ones are written bare.
    EXPECT_EQ(text, "Война и мир\t\"a\tb\"\t\n\"line\nbreak\"\t\"\"\"quoted\"\"\"\t\"cr\r\"\n\t\tx\n");
    EXPECT_EQ(ReadTabularText(text), cells);

    // A lone empty cell must still write something, as empty text reads back as no rows.
    for (const CellRange& edge : {CellRange{{"a"}, {""}, {""}}, CellRange{{""}}, CellRange{{"\"x\"y"}}})
        EXPECT_EQ(ReadTabularText(WriteTabularText(edge)), edge);
}

} // namespace
