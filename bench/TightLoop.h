#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// How the tight pass finds the separators of the text: 64 bytes at a time as bitmasks, with AVX2 or
// SSE2, or byte by byte.
enum class SeparatorScan { Bytes, Sse2, Avx2 };

// The scans this processor can run, the fastest last.
[[nodiscard]] std::span<const SeparatorScan> AvailableScans() noexcept;

// The least a Show can do, as the floor of its benchmarks: one pass over the books as the clipboard
// held them (contiguous tab-separated rows, each ended by a line feed) that checks each year with the
// program's number check and collects the titles of the books from 2014 - years on, each followed by
// a carriage return.
// It takes each row's three tabs and line feed from the separators' offsets with one test a row, reads
// a year of four ASCII digits directly (any other by the program's number check), and copies a title
// only when its year qualifies, into memory it keeps from one pass to the next, as a program that
// shows the titles again would.
class TightShow {
public:
    // The titles, valid until the next pass.
    [[nodiscard]] std::string_view recentTitles(std::string_view rows, std::int32_t years);
    [[nodiscard]] std::string_view recentTitles(std::string_view rows, std::int32_t years,
                                                SeparatorScan scan);

private:
    std::unique_ptr<char[]> titles_;
    std::size_t capacity_ = 0;
};

// The same result by a search for each separator in turn: what the faster pass is checked against.
[[nodiscard]] std::string RecentTitlesOfTextByMemchr(std::string_view rows, std::int32_t years);

// The number of titles in such a result, its first and last, and the digest of them all, each ended
// by a line feed.
struct TitlesSeen {
    long long count = 0;
    std::string_view first, last;
    std::uint64_t digest = 0;
};
[[nodiscard]] TitlesSeen SeeTitles(std::string_view titles);
