#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace catalogue {

// How many threads a long piece of work is shared among: as many as the machine has, up to eight.
[[nodiscard]] inline std::size_t SideBySideThreads() noexcept
{
    return std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
}

// Runs `work(p)` for each part p of `parts`, the first on this thread and the others on threads of their
// own (here too when no thread is to be had), and returns once all are done. What a part throws is
// thrown again here once every part has ended: the first one caught.
template <class Work> void ForEachPart(std::size_t parts, const Work& work)
{
    std::exception_ptr failed;
    std::mutex failing;
    const auto run = [&](std::size_t p) noexcept {
        try {
            work(p);
        } catch (...) {
            const std::lock_guard lock(failing);
            if (!failed)
                failed = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(parts);
        for (std::size_t p = 1; p < parts; ++p)
            helpers.emplace_back(std::cref(run), p);
    } catch (...) {
        // No thread to spare: this thread does the parts that have none.
    }
    if (parts > 0)
        run(std::size_t{0});
    for (std::size_t p = helpers.size() + 1; p < parts; ++p)
        run(p);
    for (std::thread& helper : helpers)
        helper.join();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace catalogue
