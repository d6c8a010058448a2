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

// Every part runs once, whether the kept threads take it or, while they are busy with the work that
// shares out more work, threads of its own; a failure comes back once every part has ended, and the
// kept threads take work again after it.
TEST(ForEachPartTest, RunsEachPartOnceNestedOrNotAndPassesTheFirstFailureBack)
{
    constexpr std::size_t Outer = 6, Inner = 5;
    for (int round = 0; round < 3; ++round) {
        std::array<std::atomic<int>, 20> runs{};
        ForEachPart(runs.size(), [&](std::size_t p) { ++runs[p]; });
        for (std::size_t p = 0; p < runs.size(); ++p)
            EXPECT_EQ(runs[p].load(), 1) << "part " << p << ", round " << round;

        std::array<std::atomic<int>, Outer * Inner> nested{};
        ForEachPart(Outer, [&](std::size_t outer) {
            ForEachPart(Inner, [&](std::size_t inner) { ++nested[outer * Inner + inner]; });
        });
        for (std::size_t p = 0; p < nested.size(); ++p)
            EXPECT_EQ(nested[p].load(), 1) << "nested part " << p << ", round " << round;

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

// Each part on a thread of its own at once (they meet before going on), those off the asking thread
// ending well after its own: ForEachPart returns only once they have. Two threads sharing out work at
// the same moment each get all their parts done.
TEST(ForEachPartTest, WaitsForPartsOnOtherThreadsAndServesTwoAskersAtOnce)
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

    std::array<std::array<std::atomic<int>, 16>, 2> runs{};
    std::vector<std::thread> askers;
    for (std::size_t asker = 0; asker < runs.size(); ++asker)
        askers.emplace_back([&runs, asker] {
            for (int round = 0; round < 50; ++round)
                ForEachPart(runs[asker].size(), [&](std::size_t p) { ++runs[asker][p]; });
        });
    for (std::thread& asker : askers)
        asker.join();
    for (std::size_t asker = 0; asker < runs.size(); ++asker)
        for (std::size_t p = 0; p < runs[asker].size(); ++p)
            EXPECT_EQ(runs[asker][p].load(), 50) << "asker " << asker << ", part " << p;
}

} // namespace
} // namespace catalogue
