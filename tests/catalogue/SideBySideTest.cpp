#include "catalogue/SideBySide.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace catalogue {
namespace {

// Every part runs once, whichever thread takes it; a failure comes back once every part has ended,
// and the kept threads take work again after it.
TEST(ForEachPartTest, RunsEachPartOnceAndPassesTheFirstFailureBack)
{
    for (int round = 0; round < 3; ++round) {
        for (const std::size_t parts : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{20}}) {
            std::array<std::atomic<int>, 20> runs{};
            ForEachPart(parts, [&](std::size_t p) { ++runs.at(p); });
            for (std::size_t p = 0; p < runs.size(); ++p)
                EXPECT_EQ(runs[p].load(), p < parts ? 1 : 0)
                    << "part " << p << " of " << parts << ", round " << round;
        }

        std::atomic<int> ended{0};
        try {
            ForEachPart(8, [&](std::size_t p) {
                ++ended;
                if (p == 3 || p == 6)
                    throw std::runtime_error("part " + std::to_string(p));
            });
            ADD_FAILURE() << "no failure came back";
        } catch (const std::runtime_error& failure) {
            const std::string what = failure.what();
            EXPECT_TRUE(what == "part 3" || what == "part 6") << what;
        }
        EXPECT_EQ(ended.load(), 8);
    }
}

// Work shared out while other work is, from within one of its parts (run on this thread or a kept one)
// or from another thread, is refused with none of it run: the parts read what the sharing thread owns
// only while nothing else runs. The work it was refused in goes on; work shared out afterwards, from
// either thread, runs.
TEST(ForEachPartTest, RefusesWorkSharedOutWhileOtherWorkIs)
{
    for (const std::size_t parts : {std::size_t{1}, std::size_t{6}}) {
        std::array<std::atomic<int>, 6> runs{}, refusals{};
        std::atomic<int> nestedRuns{0};
        ForEachPart(parts, [&](std::size_t p) {
            ++runs.at(p);
            try {
                ForEachPart(3, [&](std::size_t) { ++nestedRuns; });
            } catch (const std::logic_error&) {
                ++refusals.at(p);
            }
        });
        for (std::size_t p = 0; p < parts; ++p) {
            EXPECT_EQ(runs[p].load(), 1) << "part " << p << " of " << parts;
            EXPECT_EQ(refusals[p].load(), 1) << "part " << p << " of " << parts;
        }
        EXPECT_EQ(nestedRuns.load(), 0);
        // Not caught in the part, the refusal comes back as any failure does.
        EXPECT_THROW(ForEachPart(parts, [](std::size_t) { ForEachPart(2, [](std::size_t) {}); }),
                     std::logic_error);
    }

    // Another thread tries while the first part here waits for it to have tried.
    bool refusedThere = false;
    std::atomic<int> runsThere{0};
    ForEachPart(4, [&](std::size_t p) {
        if (p == 0)
            std::thread([&] {
                try {
                    ForEachPart(4, [&](std::size_t) { ++runsThere; });
                } catch (const std::logic_error&) {
                    refusedThere = true;
                }
            }).join();
    });
    EXPECT_TRUE(refusedThere);
    EXPECT_EQ(runsThere.load(), 0);

    std::atomic<int> runsAfter{0};
    std::thread([&] { ForEachPart(4, [&](std::size_t) { ++runsAfter; }); }).join();
    ForEachPart(4, [&](std::size_t) { ++runsAfter; });
    EXPECT_EQ(runsAfter.load(), 8);
}

// Each part on a thread of its own at once (they meet before going on), those off the asking thread
// ending well after its own: ForEachPart returns only once they have.
TEST(ForEachPartTest, WaitsForPartsOnOtherThreads)
{
    const std::size_t parts = SideBySideThreads();
    if (parts < 2)
        GTEST_SKIP() << "one thread only";
    for (int round = 0; round < 3; ++round) {
        std::latch met(static_cast<std::ptrdiff_t>(parts));
        std::vector<int> done(parts, 0);
        const std::thread::id asker = std::this_thread::get_id();
        ForEachPart(parts, [&](std::size_t p) {
            met.arrive_and_wait();
            if (std::this_thread::get_id() != asker)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done[p] = 1;
        });
        EXPECT_EQ(done, std::vector<int>(parts, 1)) << "round " << round;
    }
}

} // namespace
} // namespace catalogue
