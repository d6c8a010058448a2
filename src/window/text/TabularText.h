#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Cells as spreadsheets put them on the clipboard: cells separated by tabs, each row ended by a line
// break, and a cell that holds a tab, a line break or a double quote written in double quotes, its
// quotes doubled. Standard C++ only, for texts of any character type.

using CellRow = std::vector<std::string>;
using CellRange = std::vector<CellRow>;

// Every row, even the last, ends with a line break, so that empty rows and cells at the end come back.
[[nodiscard]] std::string WriteTabularText(const CellRange& rows);

// One cell as it stands in a text: a quoted cell's characters between its quotes, where each doubled
// quote stands for one.
template <class Char> struct TabularCell {
    std::basic_string_view<Char> raw;
    bool quoted = false;

    // How many characters text() has, without making it.
    [[nodiscard]] std::size_t length() const
    {
        return quoted
                   ? raw.size() - static_cast<std::size_t>(std::count(raw.begin(), raw.end(), Char('"'))) / 2
                   : raw.size();
    }

    [[nodiscard]] std::basic_string<Char> text() const
    {
        if (!quoted)
            return std::basic_string<Char>(raw);
        std::basic_string<Char> out;
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            out += raw[i];
            i += raw[i] == Char('"'); // the second quote of a pair
        }
        return out;
    }
};

// Where the first tab or line break at or after `from` is, or the text's size when there is none.
template <class Char> std::size_t NextSeparator(std::basic_string_view<Char> text, std::size_t from)
{
    const std::size_t size = text.size();
#ifdef __SSE2__
    if constexpr (sizeof(Char) == 1) {
        // Sixteen bytes at a time: those at most '\r' are candidates, of which only three separate.
        const __m128i highest = _mm_set1_epi8('\r');
        for (; from + 16 <= size; from += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
            auto low =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes)));
            for (; low != 0; low &= low - 1) {
                const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(low));
                const Char c = text[at];
                if (c == Char('\t') || c == Char('\n') || c == Char('\r'))
                    return at;
            }
        }
    }
#endif
    constexpr std::size_t perWord = sizeof(Char) <= 2 ? sizeof(std::uint64_t) / sizeof(Char) : 1;
    for (;;) {
        // A few characters one by one first: separators often come close together.
        for (const std::size_t stop = std::min(size, from + perWord); from < stop; ++from) {
            const Char c = text[from];
            if (static_cast<std::make_unsigned_t<Char>>(c) <= '\r' &&
                (c == Char('\t') || c == Char('\n') || c == Char('\r')))
                return from;
        }
        if (from == size)
            return size;
        if constexpr (sizeof(Char) <= 2) {
            // Then a word of characters at a time while none of them is below 14, where the separators are.
            constexpr std::uint64_t ones = sizeof(Char) == 1 ? 0x0101010101010101ULL : 0x0001000100010001ULL;
            constexpr std::uint64_t highs = sizeof(Char) == 1 ? 0x8080808080808080ULL : 0x8000800080008000ULL;
            while (from + perWord <= size) {
                std::uint64_t word = 0;
                std::memcpy(&word, text.data() + from, sizeof word);
                if (((word - ones * 14) & ~word & highs) != 0)
                    break;
                from += perWord;
            }
        }
    }
}

// Reads a text row by row and hands `keep(row, column, cell)` each cell of the first `columns`
// columns; the other cells are skipped, never stored. One line break at the very end ends the last row
// and adds none. Reading stops at the first row past `maxRows`: the result is the number of rows read,
// maxRows + 1 when the text has more. The work is bounded by that row, not by the length of the text.
//
// A quote at the start of a cell opens a quoted cell only when its closing quote (the first one not
// doubled) is followed by a tab, a line break or the end of the text; otherwise the cell is taken
// as it stands up to the next tab or line break, as spreadsheets read it.
template <class Char, class Keep>
std::size_t ReadTabularText(std::basic_string_view<Char> text, std::size_t maxRows, std::size_t columns,
                            Keep&& keep)
{
    // Most characters are far above the separators: one comparison tells them apart.
    const auto isSeparator = [](Char c) {
        return static_cast<std::make_unsigned_t<Char>>(c) <= '\r' &&
               (c == Char('\t') || c == Char('\n') || c == Char('\r'));
    };
    const std::size_t size = text.size();
    if (size == 0)
        return 0;
    std::size_t row = 0;
    std::size_t column = 0;
    for (std::size_t i = 0;;) {
        if (column == 0 && row == maxRows)
            return maxRows + 1;
        TabularCell<Char> cell;
        std::size_t end = i;
        if (i < size && text[i] == Char('"')) {
            std::size_t close = i + 1;
            while ((close = text.find(Char('"'), close)) != std::basic_string_view<Char>::npos &&
                   close + 1 < size && text[close + 1] == Char('"'))
                close += 2;
            if (close != std::basic_string_view<Char>::npos &&
                (close + 1 == size || isSeparator(text[close + 1]))) {
                cell = {text.substr(i + 1, close - i - 1), true};
                end = close + 1;
            }
        }
        if (!cell.quoted) {
            end = NextSeparator(text, end);
            cell.raw = text.substr(i, end - i);
        }
        if (column < columns)
            keep(row, column, cell);
        if (column + 1 >= columns) {
            // The row's further cells are past the last kept one: only where the row ends matters, and
            // only a quoted cell can hide a line break.
            while (end < size && text[end] == Char('\t') && !(end + 1 < size && text[end + 1] == Char('"'))) {
                column = std::max(column, columns);
                // An empty cell is one step, with no call.
                if (++end < size && text[end] != Char('\t'))
                    end = NextSeparator(text, end);
            }
        }
        if (end == size)
            return row + 1;
        if (text[end] == Char('\t')) {
            ++column;
            i = end + 1;
            continue;
        }
        i = end + (text[end] == Char('\r') && end + 1 < size && text[end + 1] == Char('\n') ? 2 : 1);
        if (i == size)
            return row + 1;
        ++row;
        column = 0;
    }
}

// The whole text as cells, with no limit: for texts of known, small size.
[[nodiscard]] CellRange ReadTabularText(std::string_view text);
