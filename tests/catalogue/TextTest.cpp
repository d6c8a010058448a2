#include "catalogue/Text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using catalogue::Text;

namespace {

#ifdef __GLIBC__
// What the C library has handed out and not had back, from its heap and in blocks of their own.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Whether the C library's count sees this program's blocks: a sanitizer hands out its own.
bool HeapIsCounted()
{
    const std::size_t before = HeapInUse();
    // Kept where the compiler must write it, so that the block is really taken.
    void* volatile block = std::malloc(std::size_t{1} << 20);
    const bool counted = HeapInUse() >= before + (std::size_t{1} << 20);
    std::free(block);
    return counted;
}
#endif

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
// A text written into more room than it takes keeps only its bytes: what it counts (storageBytes) is
// what it holds, within the C library's rounding of one block.
TEST(TextTest, AWrittenTextHoldsNoRoomPastItsBytes)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "reads the C library's own count of its memory";
#else
    if (!HeapIsCounted())
        GTEST_SKIP() << "the C library does not hand out this program's memory";
    const std::string part(40'000, 'x');
    const std::vector<std::pair<const char*, std::function<Text()>>> cases{
        {"room reserved ahead, little written",
         [&] {
             Text::Writer writer;
             writer.reserve(std::size_t{1} << 20);
             writer.append("первая часть");
             return writer.finish();
         }},
        {"room doubled as the parts came",
         [&] {
             Text::Writer writer;
             writer.reserve(64 << 10);
             writer.append(part);
             writer.append(part);
             return writer.finish();
         }},
        {"a block of its own, half used",
         [&] {
             Text::Writer writer;
             writer.reserve(std::size_t{8} << 20);
             for (int i = 0; i < 100; ++i)
                 writer.append(part);
             return writer.finish();
         }},
        {"at most a capacity, less written",
         [&] {
             return Text::MakeAtMost(std::size_t{1} << 20, [](char* out) {
                 const std::string_view written = "три байта на знак, а пишется меньше";
                 std::copy(written.begin(), written.end(), out);
                 return written.size();
             });
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const std::size_t before = HeapInUse();
        const Text text = make();
        const std::size_t held = HeapInUse() - before;
        ASSERT_FALSE(text.empty());
        EXPECT_GE(held, text.storageBytes());
        EXPECT_LE(held, text.storageBytes() + 4096 + 32);
    }
#endif
}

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
