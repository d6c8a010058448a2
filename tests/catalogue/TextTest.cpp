#include "catalogue/Text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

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

// Helper threads copy slices of shared texts over texts of their own; once settled, every copy keeps
// its bytes after the originals are gone, and the texts overwritten are let go (the sanitizers' build
// sees a count too low as a use after free, one too high as a leak).
TEST(TextTest, CopiesMadeOnHelperThreadsOutliveTheirOriginalsOnceSettled)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 1000;
    std::vector<Text> wholes{Text("первый текст"), Text("second text")};
    std::vector<Text> copies(Threads * PerThread, Text("overwritten"));
    std::vector<Text::OffThreadCopies> notes(Threads);
    std::vector<std::thread> helpers;
    for (int t = 0; t < Threads; ++t)
        helpers.emplace_back([&, t] {
            for (int i = t * PerThread; i < (t + 1) * PerThread; ++i) {
                // Runs of one storage and changes between the two, and an empty copy now and then.
                const Text& whole = wholes[static_cast<std::size_t>(i / 3 % 2)];
                const std::size_t size = i % 7 == 0 ? 0 : 6;
                notes[static_cast<std::size_t>(t)].assign(copies[static_cast<std::size_t>(i)], whole, 0,
                                                          size);
            }
        });
    for (std::thread& helper : helpers)
        helper.join();
    for (Text::OffThreadCopies& note : notes)
        note.settle();
    wholes.clear();
    for (int i = 0; i < Threads * PerThread; ++i) {
        SCOPED_TRACE(i);
        const std::string_view expected = i % 7 == 0 ? "" : i / 3 % 2 == 0 ? "пер" : "second";
        ASSERT_EQ(copies[static_cast<std::size_t>(i)], expected);
    }
}

} // namespace
