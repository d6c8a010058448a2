// The benchmarks' Show floor gives what a search for each separator in turn gives, with every scan the
// processor can run, on the rows its fast path takes and on those it must take one separator at a time.
#include "TightLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Row(const std::string& title, const std::string& year)
{
    return title + "\tauthor\t" + year + "\tpublisher\n";
}

// Rows whose separators fall on either side of the scan's 64-byte blocks and its 4 KiB chunks: the
// title of row k pads its tab k bytes further on, so every position of a block is taken in turn.
std::string RowsAcrossEdges()
{
    std::string text;
    for (int k = 0; text.size() < 4096 + 256; ++k)
        text += Row("t" + std::to_string(k) + std::string(static_cast<std::size_t>(k % 71), 'x'),
                    k % 3 == 0 ? "1998" : "2003");
    return text;
}

struct Case {
    const char* name;
    std::string rows;
};

std::vector<Case> Cases()
{
    return {
        {"empty", ""},
        {"blockAndChunkEdges", RowsAcrossEdges()},
        // A line feed before the third tab is the cell's, and so is a tab after it.
        {"lineFeedInsideCells",
         "first\nline\tauthor\t2010\tpub\nsecond\ta\nb\t2011\tpub\n" + Row("third", "2012")},
        {"tabInPublisher", "one\ta\t2010\tp\tq\n" + Row("two", "2011")},
        // Years that are not four ASCII digits go through the program's check; Cyrillic letters count
        // as one character each.
        {"yearsByTheNumberCheck", Row("hex", "$7DA") + Row("blank", " 201") + Row("short", "201") +
                                      Row("long", "20100") + Row("letters", "годы") + Row("sign", "+2010") +
                                      Row("spaced", "20 1") + Row("empty", "")},
        {"lastRowWithoutLineFeed", Row("whole", "2010") + "cut\tauthor\t2011\tpub"},
        {"lastRowEndingInItsYear", Row("whole", "2010") + "cut\tauthor\t2011"},
        {"lastRowEndingBeforeItsYear", Row("whole", "2010") + "cut\tauthor"},
        {"longTitleAtTheEnd", Row(std::string(100, 'L') + "end", "2014")},
    };
}

TEST(TightShow, GivesWhatTheSearchForEachSeparatorGives)
{
    for (const Case& c : Cases())
        for (const SeparatorScan scan : AvailableScans())
            for (const int years : {15, 4}) {
                SCOPED_TRACE(std::string(c.name) + ", scan " + std::to_string(static_cast<int>(scan)) +
                             ", years " + std::to_string(years));
                TightShow tight;
                EXPECT_EQ(tight.recentTitles(c.rows, years, scan), RecentTitlesOfTextByMemchr(c.rows, years));
            }
}

TEST(TightShow, ListsTitlesFromTheThresholdOn)
{
    const std::string rows = Row("before", "1998") + Row("at", "1999") + Row("hex", "$7DA") +
                             Row("cut", "19x9") + Row("after", "2014") + Row(std::string(40, 'w'), "2200");
    const std::string expected = "at\rhex\rafter\r" + std::string(40, 'w') + "\r";
    for (const SeparatorScan scan : AvailableScans()) {
        SCOPED_TRACE(static_cast<int>(scan));
        TightShow tight;
        EXPECT_EQ(tight.recentTitles(rows, 15, scan), expected);
        EXPECT_EQ(tight.recentTitles(rows, -186, scan), std::string(40, 'w') + "\r"); // from 2200 on
    }
}

// Its memory is kept from one pass to the next: a shorter result after a longer one holds nothing of
// it, and a longer text after a shorter one gets room of its own.
TEST(TightShow, ReusesItsMemoryWithoutLeftovers)
{
    TightShow tight;
    const std::string small = Row("a", "2010");
    const std::string large = RowsAcrossEdges();
    EXPECT_EQ(tight.recentTitles(small, 15), "a\r");
    EXPECT_EQ(tight.recentTitles(large, 15), RecentTitlesOfTextByMemchr(large, 15));
    EXPECT_EQ(tight.recentTitles(small, 15), "a\r");
    EXPECT_EQ(tight.recentTitles(small, 0), "");
}

} // namespace
