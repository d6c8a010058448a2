#include "TightLoop.h"

#include "BookTexts.h"

#include "catalogue/NumberCheck.h"

#include <algorithm>
#include <array>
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

// The text is read in chunks small enough for their separators' offsets to stay in the first cache.
constexpr std::size_t ChunkSize = 4 * 1024;
constexpr std::size_t Block = 64;
// A title is copied in pieces of up to this many bytes, the last one running past its end: the
// output has this much room beyond the titles, and near the end of the text the copy is exact.
constexpr std::size_t CopySlack = 32;

// Whether a year qualifies: `key` orders four ASCII digits as numbers compare (the first digit
// highest), `threshold` is the first year listed in that order.
struct YearRule {
    std::int32_t threshold;
    std::uint64_t key; // the threshold's four digits in that order; 0 below 0, past any above 9999

    explicit YearRule(std::int32_t first) : threshold(first)
    {
        if (first <= 0)
            key = 0;
        else if (first > 9999)
            key = std::uint64_t{1} << 32;
        else {
            const auto digit = [&](int place) {
                return static_cast<std::uint64_t>('0' + first / place % 10);
            };
            key = digit(1000) << 24 | digit(100) << 16 | digit(10) << 8 | digit(1);
        }
    }

    // Any year text but four ASCII digits, by the program's own check: four characters that read as an
    // integer.
    [[gnu::noinline]] bool qualifiesSlowly(const char* begin, const char* end) const noexcept
    {
        const std::string_view year(begin, static_cast<std::size_t>(end - begin));
        if (catalogue::CountCharacters(year) != 4)
            return false;
        const auto value = catalogue::ParseInteger(year);
        return value && *value >= threshold;
    }

    [[gnu::always_inline]] bool qualifies(const char* begin, const char* end) const noexcept
    {
        if (end - begin == 4) {
            std::uint32_t word;
            std::memcpy(&word, begin, 4);
            // Each byte a digit: below 0x80, at least '0' (no borrow sets its top bit), and at most '9'
            // (adding 0x46 does not reach 0x80). A borrow or carry across bytes comes only from a byte
            // that fails already.
            if (((word | (word - 0x30303030u) | (word + 0x46464646u)) & 0x80808080u) == 0)
                return __builtin_bswap32(word) >= key;
        }
        return qualifiesSlowly(begin, end);
    }
};

// Each separator (tab or line feed) of one 64-byte block as a bit, and a title's copy, byte by byte.
struct ByteScan {
    static std::uint64_t Separators(const char* block) noexcept
    {
        std::uint64_t mask = 0;
        for (std::size_t i = 0; i < Block; ++i)
            mask |= static_cast<std::uint64_t>(block[i] == '\t' || block[i] == '\n') << i;
        return mask;
    }
    static std::size_t Offsets(std::uint64_t mask, std::uint32_t base, std::uint32_t* out) noexcept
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
    static void CopyTitle(char* out, const char* from, std::size_t size) noexcept
    {
        std::memcpy(out, from, size);
    }
    static constexpr std::size_t CopyPiece = 0; // no piecewise copy
};

#if defined(__SSE2__)
struct Sse2Scan : ByteScan {
    static std::uint64_t Separators(const char* block) noexcept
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
    static constexpr std::size_t CopyPiece = 16;
    static void CopyPieces(char* out, const char* from, std::size_t size) noexcept
    {
        for (std::size_t at = 0; at < size; at += CopyPiece)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
    }
};
#endif

#if defined(__x86_64__) || defined(__i386__)
#define BOOKLIST_AVX2 __attribute__((target("avx2,bmi,popcnt")))

struct Avx2Scan : ByteScan {
    BOOKLIST_AVX2 static std::uint64_t Separators(const char* block) noexcept
    {
        const __m256i tab = _mm256_set1_epi8('\t'), lineFeed = _mm256_set1_epi8('\n');
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(low, tab), _mm256_cmpeq_epi8(low, lineFeed))));
        const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(high, tab), _mm256_cmpeq_epi8(high, lineFeed))));
        return static_cast<std::uint64_t>(highBits) << 32 | lowBits;
    }
    BOOKLIST_AVX2 static std::size_t Offsets(std::uint64_t mask, std::uint32_t base,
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
    static constexpr std::size_t CopyPiece = 32;
    BOOKLIST_AVX2 static void CopyPieces(char* out, const char* from, std::size_t size) noexcept
    {
        for (std::size_t at = 0; at < size; at += CopyPiece)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at)));
    }
};
#endif

// The offsets of the separators in [chunk, chunk + size), in order; `out` has room for size + 4.
template <class Scan>
std::size_t SeparatorOffsets(const char* chunk, std::size_t size, std::uint32_t* out) noexcept
{
    std::size_t count = 0, at = 0;
    for (; at + Block <= size; at += Block)
        count += Scan::Offsets(Scan::Separators(chunk + at), static_cast<std::uint32_t>(at), out + count);
    if (at < size) {
        char last[Block] = {};
        std::memcpy(last, chunk + at, size - at);
        count += Scan::Offsets(Scan::Separators(last), static_cast<std::uint32_t>(at), out + count);
    }
    return count;
}

// One pass over the rows, fed their separators in order. A row is three tabs then a line feed; a line
// feed before the third tab, or a tab after it, belongs to its cell, as a search for each separator in
// turn would have it.
template <class Scan> class RowWalk {
public:
    RowWalk(std::string_view rows, std::int32_t threshold, char* out)
        : line_(rows.data()), end_(rows.data() + rows.size()), rule_(threshold), out_(out)
    {
    }

    // The separators at `chunk + offsets[i]`.
    void walk(const char* chunk, const std::uint32_t* offsets, std::size_t count) noexcept
    {
        // Kept in locals: a title's bytes written through a char pointer could be any member's.
        const YearRule rule = rule_;
        const char* line = line_;
        char* out = out_;
        for (std::size_t i = 0; i < count;) {
            // The usual row: its four separators in a row, one test for all four.
            for (; tabs_ == 0 && i + 4 <= count; i += 4) {
                const char* first = chunk + offsets[i];
                const char* second = chunk + offsets[i + 1];
                const char* third = chunk + offsets[i + 2];
                const char* lineEnd = chunk + offsets[i + 3];
                if (((*first ^ '\t') | (*second ^ '\t') | (*third ^ '\t') | (*lineEnd ^ '\n')) != 0)
                    break;
                if (rule.qualifies(second + 1, third))
                    out = copyTitle(out, line, first);
                line = lineEnd + 1;
            }
            if (i < count) {
                line_ = line;
                out_ = out;
                step(chunk + offsets[i++]);
                line = line_;
                out = out_;
            }
        }
        line_ = line;
        out_ = out;
    }

    // The text ends here: a row without its line feed still counts. The end of the titles written.
    char* finish() noexcept
    {
        if (line_ < end_ && tabs_ >= 2)
            row(titleEnd_, yearBegin_, tabs_ == 3 ? yearEnd_ : end_);
        return out_;
    }

private:
    void row(const char* titleEnd, const char* yearBegin, const char* yearEnd) noexcept
    {
        if (rule_.qualifies(yearBegin, yearEnd))
            out_ = copyTitle(out_, line_, titleEnd);
    }

    // Writes the title [line, titleEnd) and its carriage return at `out`; returns where they end.
    char* copyTitle(char* out, const char* line, const char* titleEnd) const noexcept
    {
        const auto size = static_cast<std::size_t>(titleEnd - line);
        if constexpr (Scan::CopyPiece > 0) {
            if (static_cast<std::size_t>(end_ - line) >= size + Scan::CopyPiece)
                Scan::CopyPieces(out, line, size);
            else
                Scan::CopyTitle(out, line, size);
        } else
            Scan::CopyTitle(out, line, size);
        out += size;
        *out = '\r';
        return out + 1;
    }

    // One separator at a time, for rows the usual case does not fit.
    void step(const char* at) noexcept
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
    const char* const end_;
    const YearRule rule_;
    char* out_;
    int tabs_ = 0; // of the current row, up to three
    const char* titleEnd_ = nullptr;
    const char* yearBegin_ = nullptr;
    const char* yearEnd_ = nullptr;
};

// The whole pass with one scan; returns the end of the titles written from `out` on.
template <class Scan> char* Walk(std::string_view rows, std::int32_t threshold, char* out) noexcept
{
    RowWalk<Scan> walk(rows, threshold, out);
    std::array<std::uint32_t, ChunkSize + 4> offsets;
    for (std::size_t at = 0; at < rows.size(); at += ChunkSize) {
        const std::size_t size = std::min(ChunkSize, rows.size() - at);
        walk.walk(rows.data() + at, offsets.data(),
                  SeparatorOffsets<Scan>(rows.data() + at, size, offsets.data()));
    }
    return walk.finish();
}

char* WalkBytes(std::string_view rows, std::int32_t threshold, char* out) noexcept
{
    return Walk<ByteScan>(rows, threshold, out);
}

#if defined(__SSE2__)
char* WalkSse2(std::string_view rows, std::int32_t threshold, char* out) noexcept
{
    return Walk<Sse2Scan>(rows, threshold, out);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Flattened, so that the scan's AVX2 helpers are inlined into the walk compiled for AVX2.
__attribute__((target("avx2,bmi,popcnt"), flatten)) char* WalkAvx2(std::string_view rows,
                                                                   std::int32_t threshold, char* out) noexcept
{
    return Walk<Avx2Scan>(rows, threshold, out);
}
#endif

std::vector<SeparatorScan> FindScans()
{
    std::vector<SeparatorScan> scans{SeparatorScan::Bytes};
#if defined(__SSE2__)
    scans.push_back(SeparatorScan::Sse2);
#endif
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt"))
        scans.push_back(SeparatorScan::Avx2);
#endif
    return scans;
}

} // namespace

std::span<const SeparatorScan> AvailableScans() noexcept
{
    static const std::vector<SeparatorScan> scans = FindScans();
    return scans;
}

std::string_view TightShow::recentTitles(std::string_view rows, std::int32_t years)
{
    return recentTitles(rows, years, AvailableScans().back());
}

std::string_view TightShow::recentTitles(std::string_view rows, std::int32_t years, SeparatorScan scan)
{
    // The titles and their carriage returns never outgrow the text; pages never written are never
    // touched.
    if (capacity_ < rows.size() + CopySlack) {
        capacity_ = rows.size() + CopySlack;
        titles_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
    const std::int32_t threshold = 2014 - years;
    char* end = titles_.get();
    switch (scan) {
#if defined(__x86_64__) || defined(__i386__)
    case SeparatorScan::Avx2:
        end = WalkAvx2(rows, threshold, end);
        break;
#endif
#if defined(__SSE2__)
    case SeparatorScan::Sse2:
        end = WalkSse2(rows, threshold, end);
        break;
#endif
    default:
        end = WalkBytes(rows, threshold, end);
        break;
    }
    return {titles_.get(), static_cast<std::size_t>(end - titles_.get())};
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
    Digest digest;
    for (std::size_t begin = 0; begin < titles.size();) {
        const std::size_t end = titles.find('\r', begin);
        const std::string_view title = titles.substr(begin, end - begin);
        if (seen.count++ == 0)
            seen.first = title;
        seen.last = title;
        digest.add(title, '\n');
        begin = end + 1;
    }
    seen.digest = digest.value();
    return seen;
}
