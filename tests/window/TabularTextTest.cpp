#include "window/text/TabularText.h"
#include "window/text/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

struct TabularCase {
    const char* name;
    std::string text;
    CellRange cells;
};

void PrintTo(const TabularCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadTabularTextTest : public testing::TestWithParam<TabularCase> {};

TEST_P(ReadTabularTextTest, ReadsWhatSpreadsheetsWrite)
{
    EXPECT_EQ(ReadTabularText(GetParam().text), GetParam().cells);
}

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
    std::string filler;
    while (filler.size() < 48)
        filler += pattern;
    for (const char separator : {'\t', '\n', '\r'}) {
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
    EXPECT_EQ(text, "Война и мир\t\"a\tb\"\t\n\"line\nbreak\"\t\"\"\"quoted\"\"\"\t\"cr\r\"\n\t\tx\n");
    EXPECT_EQ(ReadTabularText(text), cells);

    for (const CellRange& edge : {CellRange{{"a"}, {""}, {""}}, CellRange{{""}}, CellRange{{"\"x\"y"}}})
        EXPECT_EQ(ReadTabularText(WriteTabularText(edge)), edge);
}

// The cells a plain reading found, as many a row as its widest row has.
CellRange PlainCells(std::string_view text, const PlainRows& plain, std::size_t columns)
{
    CellRange rows;
    for (const std::vector<std::uint32_t>& part : plain.bounds) {
        for (std::size_t at = 0; at < part.size(); at += columns + 1) {
            const std::uint32_t* bounds = part.data() + at;
            CellRow& cells = rows.emplace_back();
            for (std::size_t column = 0; column < plain.width; ++column) {
                const std::size_t begin = column == 0 ? bounds[0] : bounds[column] + 1;
                const std::size_t end = bounds[column + 1];
                cells.push_back(end > begin ? std::string(text.substr(begin, end - begin)) : std::string());
            }
        }
    }
    EXPECT_EQ(rows.size(), plain.rows);
    return rows;
}

// The same cells as the general reading gives them, cut to `columns` and filled up to `width`.
CellRange GeneralCells(std::string_view text, std::size_t columns, std::size_t width)
{
    CellRange rows = ReadTabularText(text);
    for (CellRow& row : rows)
        row.resize(std::min(columns, width));
    return rows;
}

void ExpectSameCells(std::string_view text, std::size_t columns = 4)
{
    const std::optional<PlainRows> plain = ReadPlainTabularText(text, 1000, columns, 1000);
    ASSERT_TRUE(plain.has_value()) << testing::PrintToString(text);
    EXPECT_EQ(PlainCells(text, *plain, columns), GeneralCells(text, columns, plain->width))
        << testing::PrintToString(text);
    const CellRange general = ReadTabularText(text);
    std::size_t widest = 0;
    for (const CellRow& row : general)
        widest = std::max(widest, std::min(row.size(), columns));
    EXPECT_EQ(plain->width, widest) << testing::PrintToString(text);
}

TEST(ReadPlainTabularTextTest, FindsTheCellsTheGeneralReadingFinds)
{
    for (const std::string_view text :
         {"a\tb\nc\td", "Война\tи\tмир\t1869\r\nАнна\tКаренина\r\n", "a\rb\r\rc", "a\n\n\n", "\n", "\t\n",
          "a\tb\tc\td\te\tf\nx\ty\n", "a\"b\tc\"\t\nx\"", "last\t\tcell", "\r\n\r\n"})
        ExpectSameCells(text);
    ExpectSameCells("a\tb\tc\nd\te\n", 2);
    // Cells past the last column are skipped, however many and however long.
    ExpectSameCells("a\tb\tc\td\t" + std::string(2000, 'x') + "\t" + std::string(300, '\t') + "e\nf\tg\n");
    ExpectSameCells(std::string(200, '\t') + "\n" + std::string(130, '\t') + "x\r\ny\t\t\t\t\tz");

    // Many rows of cells of every length, so that rows and cells begin anywhere in a block.
    std::string rows;
    for (int row = 0; row < 300; ++row) {
        for (int column = 0; column < 5; ++column)
            rows += std::string(static_cast<std::size_t>((row * 7 + column * 3) % 40),
                                static_cast<char>('a' + column)) +
                    std::to_string(row) +
                    (column < 4     ? "\t"
                     : row % 3 == 0 ? "\r\n"
                                    : "\n");
    }
    ExpectSameCells(rows);
}

TEST(ReadPlainTabularTextTest, LeavesToTheGeneralReadingWhatNeedsIt)
{
    struct Refused {
        const char* why;
        std::string_view text;
        std::size_t maxRows;
    };
    for (const Refused& refused : {
             Refused{"a quote begins the text", "\"a\tb\"\tc", 10},
             Refused{"a quote begins a cell after a tab", "a\t\"b\nc\"", 10},
             Refused{"a quote begins a row after CR LF", "a\r\n\"b\"", 10},
             Refused{"a quote begins a cell past the last column", "a\tb\tc\td\t\"e\nf\"\n", 10},
             Refused{"a cell is too long", "abc\tfour\n", 10},
             Refused{"the last cell is too long", "abc\tfour", 10},
             Refused{"more rows than the limit", "a\nb\nc", 2},
             Refused{"no limit for rows", "a\n", 0},
             Refused{"nothing", "", 10},
         })
        EXPECT_FALSE(ReadPlainTabularText(refused.text, refused.maxRows, 4, 3).has_value()) << refused.why;
    // At the limits, and a line break that ends the text adds no row.
    const std::optional<PlainRows> full = ReadPlainTabularText("abc\tdef\r\nghi\r\n", 2, 4, 3);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->rows, 2U);
}

TEST(ReadPlainTabularTextTest, ReadsALargeTextInPartsAsOne)
{
    // Over four megabytes, read in parts at once: rows of distinct cells, some ended by CR LF, some
    // short, one with cells past the last column.
    std::string text;
    std::size_t rows = 0;
    for (; text.size() < (std::size_t{9} << 19); ++rows) {
        const std::string row = std::to_string(rows);
        text += "t" + row + "\tа" + row + "\t" + std::to_string(1900 + rows % 100);
        text += rows % 7 == 0   ? "\r\n"
                : rows % 5 == 0 ? "\n"
                                : "\tp" + row + (rows % 11 == 0 ? "\tx\n" : "\n");
    }
    text += "last\tl\t2014\tend";
    ++rows;
    const std::optional<PlainRows> plain = ReadPlainTabularText(text, rows, 4, 100);
    ASSERT_TRUE(plain.has_value());
    EXPECT_GT(plain->bounds.size(), 1U);
    EXPECT_EQ(plain->rows, rows);
    EXPECT_EQ(PlainCells(text, *plain, 4), GeneralCells(text, 4, 4));

    // What any part refuses, the whole text does: one row too many, a long cell or a quote that
    // begins a cell, near the end.
    EXPECT_FALSE(ReadPlainTabularText(text, rows - 1, 4, 100).has_value());
    for (const std::string_view tail : {"\n" + std::string(101, 'x'), std::string("\n\"q\"")}) {
        std::string refused = text;
        refused.insert(refused.size() - 10, tail);
        EXPECT_FALSE(ReadPlainTabularText(refused, rows + 1, 4, 100).has_value()) << tail;
    }

    // Asked for UTF-8 alone, every part checks its bytes: the text reads the same.
    const std::optional<PlainRows> checked = ReadPlainTabularText(text, rows, 4, 100, IsUtf8);
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(PlainCells(text, *checked, 4), PlainCells(text, *plain, 4));
}

TEST(ReadPlainTabularTextTest, ReadsSeparatorsAndQuotesAtEveryPlaceAcrossBlockEdges)
{
    // Letters of one and two bytes; each mark written over them at every place up to past the second
    // block edge, so that a line break of two bytes is split by an edge and a quote at a cell's start
    // lies just past one.
    std::string filler;
    while (filler.size() < 200)
        filler += "ab\xD0\x96"
                  "cdefg";
    for (const std::string_view mark : {"\t", "\n", "\r", "\r\n", "\t\t", "\n\r\n", "x\"y"}) {
        for (std::size_t at = 0; at < 140; ++at) {
            std::string text = filler;
            text.replace(at, mark.size(), mark);
            ExpectSameCells(text);
        }
    }
    for (const std::string_view mark : {"\t\"q\"", "\n\"q\"", "\r\n\"q\"", "\r\"q\""}) {
        for (std::size_t at = 0; at < 140; ++at) {
            std::string text = filler;
            text.replace(at, mark.size(), mark);
            EXPECT_FALSE(ReadPlainTabularText(text, 1000, 4, 1000).has_value()) << "quote after " << at;
        }
    }
}

} // namespace

TEST(ReadPlainTabularTextTest, ChecksEveryByteOfEveryPartWhenAsked)
{
    // Over eight megabytes of distinct rows, read in as many parts as it has, each part beginning with
    // the first row at or after an eighth of the text: a stray byte, or a character cut short by a
    // line break, is refused where a part begins, in its middle and at the text's ends.
    std::string text;
    std::size_t rows = 0;
    for (; text.size() < (std::size_t{17} << 19); ++rows)
        text += "заглавие " + std::to_string(rows) + "\tавтор\t" + std::to_string(1900 + rows % 100) +
                "\tиздатель\n";
    ASSERT_TRUE(ReadPlainTabularText(text, rows, 4, 100, IsUtf8).has_value());
    std::vector<std::size_t> places{0, text.size() / 16, text.size() - 2};
    for (std::size_t eighth = 1; eighth < 8; ++eighth)
        places.push_back(text.find('\n', eighth * (text.size() / 8)) + 1);
    for (const std::size_t at : places) {
        for (const std::string_view wrong : {std::string_view("\xFF"), std::string_view("\xD0\n")}) {
            std::string refused = text;
            refused.insert(at, wrong);
            EXPECT_TRUE(ReadPlainTabularText(refused, rows + 2, 4, 100).has_value()) << at;
            EXPECT_FALSE(ReadPlainTabularText(refused, rows + 2, 4, 100, IsUtf8).has_value()) << at;
        }
    }
}
