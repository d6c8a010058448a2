#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The least a Show can do, as the floor of its benchmarks: one pass over the books as the clipboard
// held them (contiguous tab-separated rows, each ended by a line feed) that checks each year with the
// program's number check and collects the titles of the books from 2014 - years on, each followed by
// a carriage return.
// It finds the separators 64 bytes at a time as bitmasks (AVX2 where the processor has it, else SSE2,
// else byte by byte) and takes each row's four at once.
[[nodiscard]] std::string RecentTitlesOfText(std::string_view rows, std::int32_t years);

// The same result by a search for each separator in turn: what the faster pass is checked against.
[[nodiscard]] std::string RecentTitlesOfTextByMemchr(std::string_view rows, std::int32_t years);

// The number of titles in such a result, and its first and last.
struct TitlesSeen {
    long long count = 0;
    std::string_view first, last;
};
[[nodiscard]] TitlesSeen SeeTitles(std::string_view titles);
