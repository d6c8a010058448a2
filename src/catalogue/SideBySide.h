#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace catalogue {

// How many threads a long piece of work is shared among: as many as the machine has, up to eight;
// asked of the system once, since each asking reads a system file.
[[nodiscard]] inline std::size_t SideBySideThreads() noexcept
{
    static const std::size_t threads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    return threads;
}

namespace detail {

// The threads that share work with the one that asks, started once and kept waiting: starting and
// joining a thread costs tens of microseconds, and a paste or a Show shares out several pieces of work.
class Helpers {
public:
    // A part's work: `call(context, p)`.
    struct Part {
        void (*call)(const void* context, std::size_t p);
        const void* context;
        void operator()(std::size_t p) const { call(context, p); }
    };

    static Helpers& Shared()
    {
        static Helpers helpers(SideBySideThreads() - 1);
        return helpers;
    }

    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers()
    {
        {
            const std::lock_guard lock(state_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // Runs `part(p)` for each p of `parts` on this thread and the kept ones, which take the parts in
    // turn, and returns once all are done. One caller at a time: ForEachPart sees to it.
    void run(std::size_t parts, const Part& part)
    {
        {
            const std::lock_guard lock(state_);
            part_ = &part;
            parts_ = parts;
            next_.store(0);
            ++job_;
        }
        // As many helpers as there are parts for them; one that wakes to find none taken goes back.
        for (std::size_t woken = 1; woken < parts && woken <= threads_.size(); ++woken)
            wake_.notify_one();
        take(part, parts);
        std::unique_lock lock(state_);
        finished_.wait(lock, [this] { return working_ == 0; });
        // A helper that wakes from now on finds nothing to do.
        part_ = nullptr;
        parts_ = 0;
    }

private:
    explicit Helpers(std::size_t count)
    {
        try {
            threads_.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                threads_.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            // Fewer threads: whoever asks takes the parts that no helper does.
        } catch (const std::bad_alloc&) {
        }
    }

    void take(const Part& part, std::size_t parts)
    {
        for (std::size_t p = next_.fetch_add(1); p < parts; p = next_.fetch_add(1))
            part(p);
    }

    void help()
    {
        std::size_t seen = 0;
        std::unique_lock lock(state_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || job_ != seen; });
            if (stopping_)
                return;
            seen = job_;
            // A part is taken before the helper counts as working, so that one that finds the work
            // done or ended does not hold up whoever shares it out.
            const std::size_t first = part_ != nullptr ? next_.fetch_add(1) : parts_;
            if (first >= parts_)
                continue;
            const Part& part = *part_;
            const std::size_t parts = parts_;
            ++working_;
            lock.unlock();
            part(first);
            take(part, parts);
            lock.lock();
            if (--working_ == 0)
                finished_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex state_;
    std::condition_variable wake_, finished_;
    const Part* part_ = nullptr;
    std::size_t parts_ = 0;
    std::atomic<std::size_t> next_{0};
    std::size_t job_ = 0;
    std::size_t working_ = 0;
    bool stopping_ = false;
};

// Set while work is shared out.
inline std::atomic<bool> Sharing{false};

} // namespace detail

// Runs `work(p)` for each part p of `parts`, on this thread and the threads kept for it (on this
// thread alone when none is to be had), and returns once all are done. What a part throws is thrown
// again here once every part has ended: the first one caught.
//
// Work is shared out once at a time, and never from within a part. The parts read what the thread that
// shares them out owns, the book table's texts among them, whose counts are not atomic; that is safe
// only because that thread waits for them and nothing else runs meanwhile. Work shared out while other
// work is, from within a part or from another thread, is refused: none of it runs, and
// std::logic_error is thrown.
template <class Work> void ForEachPart(std::size_t parts, const Work& work)
{
    bool idle = false;
    if (!detail::Sharing.compare_exchange_strong(idle, true))
        throw std::logic_error("work shared out while other work is");
    struct Done {
        ~Done() { detail::Sharing.store(false); }
    } done;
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
    using Run = decltype(run);
    const detail::Helpers::Part part{
        [](const void* context, std::size_t p) { (*static_cast<const Run*>(context))(p); }, &run};
    if (parts == 1)
        run(0);
    else if (parts > 1)
        detail::Helpers::Shared().run(parts, part);
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace catalogue
