#include "catalogue/Text.h"

#include <gtest/gtest.h>

#include <string>

using catalogue::Text;

namespace {

TEST(TextTest, CopiesShareTheBytesAndKeepTheirValue)
{
    Text original(std::string("Война и мир"));
    const Text copy = original;
    EXPECT_EQ(copy.data(), original.data());
    original = Text("Анна Каренина");
    EXPECT_EQ(copy, "Война и мир");
    EXPECT_EQ(original, "Анна Каренина");

    Text moved = std::move(original);
    EXPECT_EQ(moved, "Анна Каренина");
    EXPECT_TRUE(original.empty()); // NOLINT(bugprone-use-after-move): a moved-from text is empty
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Text("").data(), nullptr);
}

TEST(TextTest, SlicesShareTheWholeAndOutliveIt)
{
    Text row("titleauthor2010");
    const Text year = row.slice(11, 4);
    const Text title = row.slice(0, 5);
    EXPECT_EQ(year, "2010");
    EXPECT_EQ(title.whole(), "titleauthor2010");
    EXPECT_TRUE(row.holds(year, 11));
    EXPECT_FALSE(row.holds(Text("2010"), 11)); // equal bytes, but a copy
    EXPECT_FALSE(row.holds(year, 10));
    row = Text();
    EXPECT_EQ(year, "2010");
    EXPECT_EQ(title, "title");
}

} // namespace
