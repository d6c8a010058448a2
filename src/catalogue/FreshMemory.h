#pragma once

#include "SideBySide.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace catalogue {

// Writes each page of `bytes` of fresh memory once, several threads at once: the first write to a page
// waits on the system, and for megabytes those waits cost more than what is written there after.
inline void WriteAhead([[maybe_unused]] unsigned char* block, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef BOOKLIST_NO_WRITE_AHEAD
    return; // switched off: the pages are made as they are filled
#endif
    constexpr std::size_t Page = 4096;
    const std::size_t threads = SideBySideThreads();
    // Parts that a thread cannot be had for are written by whoever fills the pages.
    ForEachPart(threads, [block, bytes, threads](std::size_t part) {
        const std::size_t share = (bytes / threads + Page - 1) / Page * Page;
        const std::size_t end = std::min(bytes, (part + 1) * share);
        for (std::size_t at = part * share; at < end; at += Page)
            block[at] = 0;
    });
}

// An allocator for a list that is filled right after it is made, as the book list is: a block from
// `LargeBlock` bytes on is handed out written ahead.
template <class T, std::size_t LargeBlock = std::size_t{8} << 20> class FreshMemory {
public:
    using value_type = T;
    template <class U> struct rebind {
        using other = FreshMemory<U, LargeBlock>;
    };

    FreshMemory() noexcept = default;
    template <class U> FreshMemory(const FreshMemory<U, LargeBlock>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        void* block = ::operator new(bytes);
        if (bytes >= LargeBlock)
            WriteAhead(static_cast<unsigned char*>(block), bytes);
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block); }

    template <class U> friend bool operator==(const FreshMemory&, const FreshMemory<U, LargeBlock>&) noexcept
    {
        return true;
    }
};

} // namespace catalogue
