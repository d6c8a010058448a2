#include "catalogue/Books.h"
#include "CaseName.h"
#include "FakeWindow.h"
#include "catalogue/SideBySide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace catalogue;

namespace {

using Messages = std::vector<std::string>;

const std::string YearLength{YearLengthMessage};
const std::string YearNumber{YearNumberMessage};
const std::string YearsLength{YearsLengthMessage};
const std::string YearsNumber{YearsNumberMessage};

struct YearCase {
    std::string text;
    std::int32_t year;
    std::optional<std::string> message;
};

void PrintTo(const YearCase& c, std::ostream* out)
{
    PrintText(c.text, out);
}

std::string YearName(const testing::TestParamInfo<YearCase>& info)
{
    return CaseName(info.index, info.param.text);
}

class LoadYearTest : public testing::TestWithParam<YearCase> {};

TEST_P(LoadYearTest, AcceptsOrRejectsTheYearCell)
{
    FakeWindow window;
    window.rows = {{"Title", "Author", GetParam().text, "Publisher"}};
    TBookList books;

    LoadBooks(window, books);

    ASSERT_EQ(books.size(), 1U);
    EXPECT_EQ(books[0].Year, GetParam().year);
    EXPECT_EQ(window.messages, GetParam().message ? Messages{*GetParam().message} : Messages{});
    // The row's texts are loaded whatever became of its year.
    EXPECT_EQ(books[0].Title, "Title");
    EXPECT_EQ(books[0].Author, "Author");
    EXPECT_EQ(books[0].Publisher, "Publisher");
}

INSTANTIATE_TEST_SUITE_P(Years, LoadYearTest,
                         testing::Values(YearCase{"2010", 2010, {}}, YearCase{"$7DA", 2010, {}},
                                         YearCase{"0x7D", 125, {}}, YearCase{" 201", 201, {}},
                                         YearCase{"-999", -999, {}},
                                         // 404 is a year like any other.
                                         YearCase{"0404", 404, {}}, YearCase{"+404", 404, {}},
                                         YearCase{"$194", 404, {}}, YearCase{"201", 0, YearLength},
                                         YearCase{"20100", 0, YearLength}, YearCase{"2010 ", 0, YearLength},
                                         YearCase{"", 0, YearLength}, YearCase{"2 10", 0, YearNumber},
                                         YearCase{"годы", 0, YearNumber}, YearCase{"201г", 0, YearNumber},
                                         YearCase{"\t201", 0, YearNumber}, YearCase{"$7df", 2015, {}},
                                         YearCase{"- 99", 0, YearNumber}),
                         YearName);

TEST(LoadBooksTest, HeaderOnlyTableLoadsNothing)
{
    FakeWindow window;
    TBookList books{TBooks{"Old", "", "", 2010}};

    LoadBooks(window, books);

    EXPECT_TRUE(books.empty());
    EXPECT_TRUE(window.messages.empty());
}

TEST(LoadBooksTest, EmptyRowGivesEmptyRecordAndOneMessage)
{
    FakeWindow window;
    window.rows.resize(1);
    TBookList books;

    LoadBooks(window, books);

    ASSERT_EQ(books.size(), 1U);
    EXPECT_EQ(books[0].Title, "");
    EXPECT_EQ(books[0].Author, "");
    EXPECT_EQ(books[0].Publisher, "");
    EXPECT_EQ(books[0].Year, 0);
    EXPECT_EQ(window.messages, Messages{YearLength});
}

TEST(LoadBooksTest, LoadsEveryRowInOrderAsTypedAndReportsEachBadYear)
{
    FakeWindow window;
    window.rows = {{" Война и мир ", "Толстой", "18", "Эксмо"},
                   {"B", "b", "2001", "pb"},
                   {"C", "c", "abcd", "pc"},
                   {"D", "d", "", "pd"}};
    TBookList books;

    LoadBooks(window, books);

    ASSERT_EQ(books.size(), 4U);
    EXPECT_EQ(books[0].Title, " Война и мир ");
    EXPECT_EQ(books[0].Author, "Толстой");
    EXPECT_EQ(books[0].Publisher, "Эксмо");
    EXPECT_EQ(books[1].Title, "B");
    EXPECT_EQ(books[1].Year, 2001);
    EXPECT_EQ(books[2].Publisher, "pc");
    EXPECT_EQ(books[3].Title, "D");
    EXPECT_EQ(window.messages, (Messages{YearLength, YearNumber, YearLength}));
    EXPECT_EQ(window.yearMessageRows, (std::vector<int>{1, 3, 4})); // each names its own row
}

TEST(LoadBooksTest, ReloadFollowsTheTableAndForgetsRejectedYears)
{
    FakeWindow window;
    for (int i = 0; i < 5; ++i)
        window.rows.push_back({"T" + std::to_string(i), "", "2010", ""});
    TBookList books;
    LoadBooks(window, books);
    ASSERT_EQ(books.size(), 5U);

    window.rows.resize(3);
    window.rows[1][2] = "oops";
    LoadBooks(window, books);

    ASSERT_EQ(books.size(), 3U);
    EXPECT_EQ(books[2].Title, "T2");
    // The row's old year must not survive its rejected new one.
    EXPECT_EQ(books[1].Year, 0);
    window.years = "10";
    EXPECT_EQ(FilterBooks(books, window), "T0\rT2\r");
}

// A list of hundreds of thousands of books takes its memory a large block at a time, written ahead of
// the records; every record must still be the row's, from the first to the last, as the list grows.
TEST(LoadBooksTest, LargeListsKeepEveryRowFromFirstToLast)
{
    FakeWindow window;
    const auto fill = [&window](std::size_t rows) {
        for (std::size_t i = window.rows.size(); i < rows; ++i)
            window.rows.push_back({"T" + std::to_string(i), "A" + std::to_string(i),
                                   std::to_string(1900 + i % 100), "P" + std::to_string(i)});
    };
    TBookList books;
    for (const std::size_t rows : {std::size_t{200'000}, std::size_t{450'000}}) {
        fill(rows);
        window.rows.back()[2] = "19x9";
        LoadBooks(window, books);

        ASSERT_EQ(books.size(), rows);
        EXPECT_EQ(books.front().Title, "T0");
        EXPECT_EQ(books.front().Year, 1900);
        EXPECT_EQ(books[rows / 2].Author, "A" + std::to_string(rows / 2));
        EXPECT_EQ(books.back().Publisher, "P" + std::to_string(rows - 1));
        EXPECT_EQ(books.back().Year, 0);
        EXPECT_EQ(window.yearMessageRows.back(), static_cast<int>(rows));
    }
    // The row rejected in the first load was loaded again with its year set right.
    EXPECT_EQ(books[199'999].Year, 0);
    window.rows[199'999][2] = "1999";
    LoadBooks(window, books);
    EXPECT_EQ(books[199'999].Year, 1999);
}

// A long table is read by several threads, each a part of it; the books, the titles listed and the
// messages, in their order, are those of a load one row at a time, wherever the rejected years lie
// (the first row, either side of a part's edge, in two parts, the last row), whatever the years field
// holds and whatever the user changes while a year message is open.
TEST(LoadBooksTest, SideBySideLoadsWhatOneRowAtATimeLoads)
{
    constexpr std::size_t Rows = 100'003;
    // The parts as the load makes them: an edge is the first row of a part.
    const std::size_t readers = SideBySideThreads();
    const auto edge = [readers](std::size_t part) { return Rows * std::min(part, readers - 1) / readers; };
    FakeWindow table;
    for (std::size_t i = 0; i < Rows; ++i)
        table.rows.push_back({i % 7 == 3 ? "" : "T" + std::to_string(i), "A" + std::to_string(i),
                              std::to_string(1990 + i % 30), i % 5 == 1 ? "" : "P" + std::to_string(i)});
    struct Case {
        const char* name;
        std::vector<std::size_t> rejected;
        std::string years = "15";
        bool listedAhead = true;
        std::function<void(FakeWindow&)> duringYearMessage = {};
    };
    const std::vector<Case> cases{
        {"noRejectedYear", {}},
        {"noRejectedYearNothingListedAhead", {}, "15", false},
        {"wrongYearsText", {}, "1x"},
        {"rejectedInTheFirstRow", {0}},
        {"rejectedAtAPartsFirstRow", {edge(2)}},
        {"rejectedAtAPartsLastRow", {edge(2) - 1}},
        {"rejectedInTwoPartsTheLaterFirst", {edge(3) + 1, edge(1) + (edge(2) - edge(1)) / 2 + 7}},
        {"rejectedInTheLastRow", {Rows - 1}},
        {"tableChangedDuringTheFirstMessage",
         {Rows / 3},
         "15",
         true,
         [](FakeWindow& window) {
             if (window.messages.size() == 1) {
                 window.rows[Rows / 3 + 1][0] = "Changed";
                 window.rows[Rows - 2][2] = "later";
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow apart = table;
        apart.years = c.years;
        for (const std::size_t row : c.rejected)
            apart.rows[row][2] = "19x" + std::to_string(row % 10);
        apart.duringYearMessage = c.duringYearMessage;
        FakeWindow together = apart;
        together.sideBySide = true;

        // Each list holds the books of another table first, so that every record is written over.
        TBookList oneByOne{Rows + 5, TBooks{"old", "old", "old", 2010}};
        TBookList sideBySide = oneByOne;
        TListedAhead ahead{TTitleList("earlier\r"), {}};
        LoadBooks(apart, oneByOne);
        LoadBooks(together, sideBySide, c.listedAhead ? &ahead : nullptr);

        if (readers >= 2) {
            EXPECT_GT(together.rowsReadSideBySide->load(), 0); // the threads did read
        }
        ASSERT_EQ(sideBySide.size(), oneByOne.size());
        for (std::size_t i = 0; i < oneByOne.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(sideBySide[i].Title, oneByOne[i].Title);
            ASSERT_EQ(sideBySide[i].Author, oneByOne[i].Author);
            ASSERT_EQ(sideBySide[i].Publisher, oneByOne[i].Publisher);
            ASSERT_EQ(sideBySide[i].Year, oneByOne[i].Year);
        }
        EXPECT_EQ(together.messages, apart.messages);
        EXPECT_EQ(together.yearMessageRows, apart.yearMessageRows);
        const TTitleList expected = FilterBooks(oneByOne, apart);
        const bool listed = c.listedAhead && c.rejected.empty() && c.years == "15";
        EXPECT_EQ(ahead.threshold.has_value(), listed);
        if (listed) {
            // The titles the threads placed are the whole result, empty titles included.
            EXPECT_GT(expected.size(), Rows / 3);
            EXPECT_EQ(ahead.titles, expected);
        }
        EXPECT_EQ(FilterBooks(sideBySide, together, std::move(ahead)), expected);
    }
}

struct YearsCase {
    std::string years;
    std::string titles;
    std::optional<std::string> message;
};

void PrintTo(const YearsCase& c, std::ostream* out)
{
    PrintText(c.years, out);
}

std::string YearsName(const testing::TestParamInfo<YearsCase>& info)
{
    return CaseName(info.index, info.param.years);
}

class FilterYearsTest : public testing::TestWithParam<YearsCase> {};

// Books from 1998 to 2020, titled by their years' last two digits.
TEST_P(FilterYearsTest, ListsTheBooksFromTheThresholdOn)
{
    const TBookList books{{"98", "", "", 1998}, {"99", "", "", 1999}, {"14", "", "", 2014},
                          {"19", "", "", 2019}, {"20", "", "", 2020}, {"07", "", "", 2007}};
    FakeWindow window;
    window.years = GetParam().years;

    EXPECT_EQ(FilterBooks(books, window), GetParam().titles);
    EXPECT_EQ(window.messages, GetParam().message ? Messages{*GetParam().message} : Messages{});
}

INSTANTIATE_TEST_SUITE_P(
    Years, FilterYearsTest,
    testing::Values(YearsCase{"15", "99\r14\r19\r20\r07\r", {}}, YearsCase{"00", "14\r19\r20\r", {}},
                    YearsCase{"-5", "19\r20\r", {}}, YearsCase{"$F", "99\r14\r19\r20\r07\r", {}},
                    YearsCase{"xF", "99\r14\r19\r20\r07\r", {}}, YearsCase{"XF", "99\r14\r19\r20\r07\r", {}},
                    YearsCase{" 7", "14\r19\r20\r07\r", {}}, YearsCase{"+7", "14\r19\r20\r07\r", {}},
                    YearsCase{"99", "98\r99\r14\r19\r20\r07\r", {}}, YearsCase{"5", "", YearsLength},
                    YearsCase{"100", "", YearsLength}, YearsCase{"", "", YearsLength},
                    YearsCase{"ab", "", YearsNumber}, YearsCase{"7 ", "", YearsNumber},
                    YearsCase{"го", "", YearsNumber}, YearsCase{"$f", "99\r14\r19\r20\r07\r", {}},
                    YearsCase{"xf", "99\r14\r19\r20\r07\r", {}}),
    YearsName);

TEST(FilterBooksTest, KeepsOrderDuplicatesAndEmptyTitles)
{
    const TBookList books{{"B", "", "", 2010},
                          {"", "", "", 2011},
                          {"B", "", "", 2012},
                          {"A", "", "", 2013},
                          {"Zero", "", "", 0}};
    FakeWindow window;
    window.years = "99";

    EXPECT_EQ(FilterBooks(books, window), "B\r\rB\rA\r");
}

TEST(FilterBooksTest, ATitleWithLineBreaksStaysOneTitle)
{
    const TBookList books{{"Первая\rчасть", "", "", 2010},
                          {"Old\rbook", "", "", 1990},
                          {"\r\n", "", "", 2011},
                          {"Line\nfeed\r", "", "", 2012},
                          {"", "", "", 2013}};
    FakeWindow window;
    window.years = "10";

    const TTitleList titles = FilterBooks(books, window);

    // Still the titles each followed by a carriage return, as a text...
    EXPECT_EQ(titles, "Первая\rчасть\r\r\n\rLine\nfeed\r\r\r");
    // ...that also knows which of those carriage returns end a title.
    ASSERT_EQ(titles.size(), 4U);
    EXPECT_EQ(titles[0], "Первая\rчасть");
    EXPECT_EQ(titles[1], "\r\n");
    EXPECT_EQ(titles[2], "Line\nfeed\r");
    EXPECT_EQ(titles[3], "");
}

// The memory of the last run's titles is written into; nothing of those titles stays, whether the new
// ones are fewer, more or none after a rejected years text.
TEST(FilterBooksTest, WritesIntoTheRoomGivenWithNothingLeftOfItsTitles)
{
    const TBookList books{{"Новая", "", "", 2010}, {"Old", "", "", 1990}, {"Last", "", "", 2014}};
    FakeWindow window;
    window.years = "10";
    const TTitleList longer("Прежнее длинное название\rSecond\rThird\rFourth\r");
    const TTitleList shorter("X\r");

    for (const TTitleList& room : {longer, shorter}) {
        const TTitleList titles = FilterBooks(books, window, {room, {}});
        EXPECT_EQ(titles, "Новая\rLast\r");
        ASSERT_EQ(titles.size(), 2U);
        EXPECT_EQ(titles[0], "Новая");
        EXPECT_EQ(titles[1], "Last");
    }
    window.years = "1";
    EXPECT_TRUE(FilterBooks(books, window, {longer, {}}).empty());
    EXPECT_EQ(FilterBooks(books, window, {longer, {}}), "");
}

// With room from an earlier run, the load lists the titles as it goes when the years field holds an
// accepted number; the Show's titles and messages are those of a load and a filter apart, whatever the
// table and the years text.
TEST(ListedAheadTest, ShowsWhatLoadAndFilterApartShow)
{
    struct Case {
        const char* name;
        std::vector<FakeWindow::Row> rows;
        std::string years;
    };
    const std::vector<Case> cases{
        {"acceptedYears",
         {{"Первая", "a", "2010", "p"}, {"Old", "b", "1990", "q"}, {"Last", "c", "2014", "r"}},
         "10"},
        {"wrongYearInTheMiddle",
         {{"First", "", "2010", ""}, {"Wrong", "", "20x0", ""}, {"Last", "", "2012", ""}},
         "10"},
        {"wrongYears", {{"First", "", "2010", ""}}, "1"},
        {"notANumber", {{"First", "", "2010", ""}}, "ab"},
        {"noRows", {}, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow apart;
        apart.rows = c.rows;
        apart.years = c.years;
        TBookList books;
        LoadBooks(apart, books);
        const TTitleList expected = FilterBooks(books, apart);

        FakeWindow together = apart;
        together.messages.clear();
        together.yearMessageRows.clear();
        TListedAhead ahead{TTitleList("earlier\rtitles\r"), {}};
        TBookList loaded;
        LoadBooks(together, loaded, &ahead);
        EXPECT_EQ(FilterBooks(loaded, together, std::move(ahead)), expected);
        EXPECT_EQ(together.messages, apart.messages);
        EXPECT_EQ(together.yearMessageRows, apart.yearMessageRows);
    }
}

TEST(ListedAheadTest, IsListedInTheLoadOnlyWhenFilterWouldListTheSame)
{
    FakeWindow window;
    window.rows = {{"Первая", "", "2010", ""}, {"Old", "", "1990", ""}, {"Last", "", "2014", ""}};
    window.years = "10";
    TBookList books;

    TListedAhead ahead{TTitleList("earlier\r"), {}};
    LoadBooks(window, books, &ahead);
    EXPECT_EQ(ahead.threshold, 2004);
    EXPECT_EQ(ahead.titles, "Первая\rLast\r");
    ASSERT_EQ(ahead.titles.size(), 2U);
    EXPECT_EQ(ahead.titles[1], "Last");

    // The years changed after the load: the filter lists by them.
    window.years = "30";
    EXPECT_EQ(FilterBooks(books, window, std::move(ahead)), "Первая\rOld\rLast\r");

    // Past a year message nothing is listed ahead: the filter lists the titles itself.
    window.rows[1][2] = "19x0";
    TListedAhead afterMessage{TTitleList("earlier\r"), {}};
    LoadBooks(window, books, &afterMessage);
    EXPECT_FALSE(afterMessage.threshold);
    EXPECT_EQ(FilterBooks(books, window, std::move(afterMessage)), "Первая\rLast\r");
}

// Titles appended one by one outgrow the room again and again; every one stays whole and in order,
// in the list and in its copies, and a list cleared and refilled holds only the new ones.
TEST(TitleListTest, AppendedTitlesSurviveEveryGrowthAndCopy)
{
    TTitleList titles;
    std::string joined;
    std::vector<std::string> each;
    for (int i = 0; i < 400; ++i) {
        const std::string title =
            std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26);
        titles.append(title);
        joined += title + '\r';
        each.push_back(title);
    }
    const TTitleList copy = titles;
    TTitleList moved = TTitleList(copy);
    for (const TTitleList* list : std::initializer_list<const TTitleList*>{&titles, &copy, &moved}) {
        EXPECT_EQ(*list, joined);
        ASSERT_EQ(list->size(), each.size());
        EXPECT_EQ((*list)[0], each.front());
        EXPECT_EQ((*list)[199], each[199]);
        EXPECT_EQ((*list)[399], each.back());
    }
    EXPECT_TRUE(copy == titles);
    moved.clear();
    moved.append("");
    moved.append("Последний");
    EXPECT_EQ(moved, "\rПоследний\r");
    EXPECT_FALSE(moved == titles);

    // Megabytes of titles grow by blocks that are written ahead; every title written stays whole.
    TTitleList large;
    std::string largeJoined;
    for (int i = 0; i < 3'000; ++i) {
        const std::string title = std::to_string(i) + std::string(5'000, static_cast<char>('a' + i % 26));
        large.append(title);
        largeJoined += title + '\r';
    }
    EXPECT_EQ(large, largeJoined);
    EXPECT_EQ(large[2'999], "2999" + std::string(5'000, static_cast<char>('a' + 2'999 % 26)));
}

TEST(TitleListTest, ReadsTitlesThatEachEndAtACarriageReturn)
{
    struct Case {
        std::string joined, text;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases{{"", "", {}},
                                  {"\r", "\r", {""}},
                                  {"Один\rДва\r", "Один\rДва\r", {"Один", "Два"}},
                                  {"Один\r\rТри", "Один\r\rТри\r", {"Один", "", "Три"}}};
    for (const Case& c : cases) {
        const TTitleList titles(c.joined);
        EXPECT_EQ(titles, c.text);
        std::vector<std::string> read;
        for (std::size_t i = 0; i < titles.size(); ++i)
            read.emplace_back(titles[i]);
        EXPECT_EQ(read, c.titles) << c.joined;
    }
}

TEST(FilterBooksTest, EmptyListGivesEmptyTextAfterAnyMessage)
{
    FakeWindow window;
    window.years = "15";
    EXPECT_EQ(FilterBooks({}, window), "");
    EXPECT_TRUE(window.messages.empty());

    window.years = "1";
    EXPECT_EQ(FilterBooks({}, window), "");
    EXPECT_EQ(window.messages, Messages{YearsLength});
}

} // namespace
