#include "TightLoop.h"

#include "catalogue/NumberCheck.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Where `c` is in [from, to), or `to`.
const char* Find(const char* from, const char* to, char c) noexcept
{
    const void* at = std::memchr(from, c, static_cast<std::size_t>(to - from));
    return at == nullptr ? to : static_cast<const char*>(at);
}

// The year as the program checks it: four characters that read as an integer. Four ASCII digits, the
// usual case, are read directly.
std::optional<std::int32_t> YearOf(const char* begin, const char* end) noexcept
{
    if (end - begin == 4) {
        std::uint32_t word;
        std::memcpy(&word, begin, 4);
        const std::uint32_t digits = word - 0x30303030u;
        // Each byte is a digit when it was at least '0' (no borrow) and at most '9' (+6 stays below 16).
        if (((word & 0x80808080u) | ((digits + 0x76767676u) & 0x80808080u) | (~word & 0x30303030u) |
             (word & 0x40404040u)) == 0) {
            const auto digit = [&](int i) { return static_cast<std::int32_t>(begin[i] - '0'); };
            return digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
        }
    }
    const std::string_view year(begin, static_cast<std::size_t>(end - begin));
    if (catalogue::CountCharacters(year) != 4)
        return std::nullopt;
    return catalogue::ParseInteger(year);
}

// The text is read in chunks small enough for their separators' positions to stay in the cache.
constexpr std::size_t ChunkSize = 16 * 1024;
constexpr std::size_t Block = 64;

// Each separator (tab or line feed) of one 64-byte block as a bit.
[[maybe_unused]] std::uint64_t SeparatorsPortably(const char* block) noexcept
{
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < Block; ++i)
        mask |= static_cast<std::uint64_t>(block[i] == '\t' || block[i] == '\n') << i;
    return mask;
}

#if defined(__SSE2__)
std::uint64_t SeparatorsSse2(const char* block) noexcept
{
    const __m128i tab = _mm_set1_epi8('\t'), lineFeed = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lineFeed));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)))
                << (16 * part);
    }
    return mask;
}
#endif

// Writes the offset of each set bit of `mask`, plus `base`, to `out`; returns how many. Four are
// written at once whatever the count, so `out` has room for four more than the bits.
inline std::size_t Offsets(std::uint64_t mask, std::uint32_t base, std::uint32_t* out) noexcept
{
    const auto count = static_cast<std::size_t>(std::popcount(mask));
    std::size_t written = 0;
    do {
        for (int i = 0; i < 4; ++i) {
            out[written + i] = base + static_cast<std::uint32_t>(std::countr_zero(mask));
            mask &= mask - 1;
        }
        written += 4;
    } while (written < count);
    return count;
}

// The offsets of the separators in [chunk, chunk + size), in order; `out` has room for size + 4.
template <std::uint64_t (*Separators)(const char*)>
std::size_t SeparatorOffsets(const char* chunk, std::size_t size, std::uint32_t* out) noexcept
{
    std::size_t count = 0, at = 0;
    for (; at + Block <= size; at += Block)
        count += Offsets(Separators(chunk + at), static_cast<std::uint32_t>(at), out + count);
    if (at < size) {
        char last[Block] = {};
        std::memcpy(last, chunk + at, size - at);
        count += Offsets(Separators(last), static_cast<std::uint32_t>(at), out + count);
    }
    return count;
}

#if defined(__x86_64__) || defined(__i386__)
#define BOOKLIST_AVX2 __attribute__((target("avx2,bmi,popcnt")))

BOOKLIST_AVX2 inline std::uint64_t SeparatorsAvx2(const char* block) noexcept
{
    const __m256i tab = _mm256_set1_epi8('\t'), lineFeed = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const auto lowBits = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(low, tab), _mm256_cmpeq_epi8(low, lineFeed))));
    const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(high, tab), _mm256_cmpeq_epi8(high, lineFeed))));
    return static_cast<std::uint64_t>(highBits) << 32 | lowBits;
}

BOOKLIST_AVX2 inline std::size_t OffsetsAvx2(std::uint64_t mask, std::uint32_t base,
                                             std::uint32_t* out) noexcept
{
    const auto count = static_cast<std::size_t>(_mm_popcnt_u64(mask));
    std::size_t written = 0;
    do {
        for (int i = 0; i < 4; ++i) {
            out[written + i] = base + static_cast<std::uint32_t>(_tzcnt_u64(mask));
            mask = _blsr_u64(mask);
        }
        written += 4;
    } while (written < count);
    return count;
}

BOOKLIST_AVX2 std::size_t SeparatorOffsetsAvx2(const char* chunk, std::size_t size,
                                               std::uint32_t* out) noexcept
{
    std::size_t count = 0, at = 0;
    for (; at + Block <= size; at += Block)
        count += OffsetsAvx2(SeparatorsAvx2(chunk + at), static_cast<std::uint32_t>(at), out + count);
    if (at < size) {
        char last[Block] = {};
        std::memcpy(last, chunk + at, size - at);
        count += OffsetsAvx2(SeparatorsAvx2(last), static_cast<std::uint32_t>(at), out + count);
    }
    return count;
}
#endif

using OffsetsFinder = std::size_t (*)(const char*, std::size_t, std::uint32_t*) noexcept;

OffsetsFinder BestOffsetsFinder() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt"))
        return SeparatorOffsetsAvx2;
#endif
#if defined(__SSE2__)
    return SeparatorOffsets<SeparatorsSse2>;
#else
    return SeparatorOffsets<SeparatorsPortably>;
#endif
}

// One pass over the rows, fed their separators in order. A row is three tabs then a line feed; a line
// feed before the third tab, or a tab after it, belongs to its cell, as a search for each separator in
// turn would have it.
class RowWalk {
public:
    RowWalk(const char* begin, std::int32_t threshold, std::size_t capacity)
        : line_(begin), threshold_(threshold)
    {
        titles_.reserve(capacity);
    }

    // The separators at `chunk + offsets[i]`.
    void walk(const char* chunk, const std::uint32_t* offsets, std::size_t count)
    {
        for (std::size_t i = 0; i < count;) {
            // The usual row: its four separators in a row, one test for all four.
            for (; tabs_ == 0 && i + 4 <= count; i += 4) {
                const char* first = chunk + offsets[i];
                const char* second = chunk + offsets[i + 1];
                const char* third = chunk + offsets[i + 2];
                const char* lineEnd = chunk + offsets[i + 3];
                if (((*first ^ '\t') | (*second ^ '\t') | (*third ^ '\t') | (*lineEnd ^ '\n')) != 0)
                    break;
                row(first, second + 1, third);
                line_ = lineEnd + 1;
            }
            if (i < count)
                step(chunk + offsets[i++]);
        }
    }

    // The text ends at `end`: a row without its line feed still counts.
    std::string finish(const char* end)
    {
        if (line_ < end && tabs_ >= 2)
            row(titleEnd_, yearBegin_, tabs_ == 3 ? yearEnd_ : end);
        return std::move(titles_);
    }

private:
    void row(const char* titleEnd, const char* yearBegin, const char* yearEnd)
    {
        const auto year = YearOf(yearBegin, yearEnd);
        if (year && *year >= threshold_) {
            titles_.append(line_, static_cast<std::size_t>(titleEnd - line_));
            titles_ += '\r';
        }
    }

    // One separator at a time, for rows the usual case does not fit.
    void step(const char* at)
    {
        if (*at == '\t') {
            if (tabs_ == 0)
                titleEnd_ = at;
            else if (tabs_ == 1)
                yearBegin_ = at + 1;
            else if (tabs_ == 2)
                yearEnd_ = at;
            tabs_ = std::min(tabs_ + 1, 3);
        } else if (tabs_ == 3) {
            row(titleEnd_, yearBegin_, yearEnd_);
            line_ = at + 1;
            tabs_ = 0;
        }
    }

    const char* line_;
    const std::int32_t threshold_;
    int tabs_ = 0; // of the current row, up to three
    const char* titleEnd_ = nullptr;
    const char* yearBegin_ = nullptr;
    const char* yearEnd_ = nullptr;
    std::string titles_;
};

} // namespace

std::string RecentTitlesOfText(std::string_view rows, std::int32_t years)
{
    static const OffsetsFinder find = BestOffsetsFinder();
    // Titles and their ends never outgrow the text; pages not written are never touched.
    RowWalk walk(rows.data(), 2014 - years, rows.size());
    std::vector<std::uint32_t> offsets(ChunkSize + 4);
    for (std::size_t at = 0; at < rows.size(); at += ChunkSize) {
        const std::size_t size = std::min(ChunkSize, rows.size() - at);
        walk.walk(rows.data() + at, offsets.data(), find(rows.data() + at, size, offsets.data()));
    }
    return walk.finish(rows.data() + rows.size());
}

std::string RecentTitlesOfTextByMemchr(std::string_view rows, std::int32_t years)
{
    const std::int32_t threshold = 2014 - years;
    std::string titles;
    const char* end = rows.data() + rows.size();
    for (const char* line = rows.data(); line < end;) {
        // Each byte is looked at once: the title, the author and the year up to their tabs, then the
        // publisher up to the line's end.
        const char* titleEnd = Find(line, end, '\t');
        const char* authorEnd = Find(std::min(titleEnd + 1, end), end, '\t');
        const char* yearBegin = std::min(authorEnd + 1, end);
        const char* yearEnd = Find(yearBegin, end, '\t');
        const char* lineEnd = Find(yearEnd, end, '\n');
        const std::string_view year(yearBegin, static_cast<std::size_t>(yearEnd - yearBegin));
        if (catalogue::CountCharacters(year) == 4) {
            const auto value = catalogue::ParseInteger(year);
            if (value && *value >= threshold) {
                titles.append(line, static_cast<std::size_t>(titleEnd - line));
                titles += '\r';
            }
        }
        line = lineEnd + 1;
    }
    return titles;
}

TitlesSeen SeeTitles(std::string_view titles)
{
    TitlesSeen seen;
    for (std::size_t begin = 0; begin < titles.size();) {
        const std::size_t end = titles.find('\r', begin);
        const std::string_view title = titles.substr(begin, end - begin);
        if (seen.count++ == 0)
            seen.first = title;
        seen.last = title;
        begin = end + 1;
    }
    return seen;
}
