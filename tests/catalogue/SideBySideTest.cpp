#include "catalogue/SideBySide.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <string>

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

} // namespace
} // namespace catalogue
