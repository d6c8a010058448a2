#include "window/text/TabularText.h"

#include "catalogue/SideBySide.h"

#include <limits>

std::string WriteTabularText(const CellRange& rows)
{
    std::string text;
    for (const CellRow& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (column > 0)
                text += '\t';
            const std::string& cell = row[column];
            if (cell.find_first_of("\t\r\n\"") == std::string::npos) {
                text += cell;
                continue;
            }
            text += '"';
            for (const char c : cell) {
                if (c == '"')
                    text += '"';
                text += c;
            }
            text += '"';
        }
        text += '\n';
    }
    return text;
}

CellRange ReadTabularText(std::string_view text)
{
    CellRange rows;
    ReadTabularText(text, std::numeric_limits<std::size_t>::max() - 1,
                    std::numeric_limits<std::size_t>::max(),
                    [&](std::size_t row, std::size_t, const TabularCell<char>& cell) {
                        if (row == rows.size())
                            rows.emplace_back();
                        rows.back().push_back(cell.text());
                    });
    return rows;
}

namespace {

constexpr std::size_t Block = 64;

// Which of 64 bytes are tabs, line breaks (line feed or carriage return) and quotes, a bit each.
struct BlockMasks {
    std::uint64_t tabs = 0;
    std::uint64_t breaks = 0;
    std::uint64_t quotes = 0;
};

BlockMasks Classify(const char* block) noexcept
{
    BlockMasks masks;
#ifdef __SSE2__
    const __m128i tab = _mm_set1_epi8('\t'), lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r'), quote = _mm_set1_epi8('"');
    const auto bits = [](__m128i matches, std::size_t part) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches))) << (part * 16);
    };
    for (std::size_t part = 0; part < Block / 16; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + part * 16));
        masks.tabs |= bits(_mm_cmpeq_epi8(bytes, tab), part);
        masks.breaks |=
            bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)), part);
        masks.quotes |= bits(_mm_cmpeq_epi8(bytes, quote), part);
    }
#else
    for (std::size_t i = 0; i < Block; ++i) {
        const char c = block[i];
        masks.tabs |= static_cast<std::uint64_t>(c == '\t') << i;
        masks.breaks |= static_cast<std::uint64_t>(c == '\n' || c == '\r') << i;
        masks.quotes |= static_cast<std::uint64_t>(c == '"') << i;
    }
#endif
    return masks;
}

// Below this size a text is read in one part; above, in up to MostParts parts, which the threads
// that share the work take in turn: with more parts than threads, one that starts late takes fewer.
// A paste of 10 MB had its rows read in 1.8-1.9 ms so, where eight parts of a megabyte or more took
// 2.1-2.4 ms here.
constexpr std::size_t PartBytes = std::size_t{256} << 10;
constexpr std::size_t MostParts = 40;

struct PlainPart {
    std::size_t rows = 0;
    std::size_t width = 0;
    std::vector<std::uint32_t> bounds;
};

// The rows of text[first, size), which begins a row, as ReadPlainTabularText reads them.
std::optional<PlainPart> ReadPlainPart(std::string_view whole, std::size_t first, std::size_t size,
                                       std::size_t maxRows, std::size_t columns, std::size_t maxCellBytes)
{
    const std::string_view text = whole.substr(0, size);
    PlainPart plain;
    const std::size_t stride = columns + 1;
    std::vector<std::uint32_t>& bounds = plain.bounds;
    // Room for a guess at the rows, bounded by the limit; more is made as a vector grows.
    bounds.resize(std::min(maxRows, (size - first) / 64 + 1) * stride);

    std::size_t column = 0;
    std::size_t cellBegin = first;
    std::size_t alsoBreak = SIZE_MAX; // the line feed of a carriage return's pair
    bool inRow = true;
    std::size_t rowAt = 0; // where this row's bounds are
    const auto beginRow = [&](std::size_t at) {
        if (plain.rows == maxRows)
            return false;
        rowAt = plain.rows * stride;
        if (rowAt + stride > bounds.size())
            bounds.resize(std::min(maxRows, 2 * bounds.size() / stride + 1) * stride);
        bounds[rowAt] = static_cast<std::uint32_t>(at);
        column = 0;
        return true;
    };
    const auto endRow = [&] {
        std::uint32_t* const row = bounds.data() + rowAt;
        const std::size_t cells = std::min(column + 1, columns);
        plain.width = std::max(plain.width, cells);
        for (std::size_t c = cells; c < columns; ++c)
            row[1 + c] = row[c] + 1;
        ++plain.rows;
    };
    // Ends the cell at `end`; false when it is too long. Cells past the last column are skipped.
    const auto endCell = [&](std::size_t end) {
        if (column >= columns)
            return true;
        if (end - cellBegin > maxCellBytes)
            return false;
        bounds[rowAt + 1 + column] = static_cast<std::uint32_t>(end);
        return true;
    };

    beginRow(first);
    std::uint64_t cellBegins = 1; // the first byte begins a cell
    for (std::size_t from = first; from < size; from += Block) {
        BlockMasks masks;
        if (from + Block <= size) {
            masks = Classify(text.data() + from);
        } else {
            char last[Block] = {};
            std::memcpy(last, text.data() + from, size - from);
            masks = Classify(last);
        }
        const std::uint64_t separators = masks.tabs | masks.breaks;
        // A quote that begins a cell may open a quoted cell: such a text is read the general way.
        if ((masks.quotes & ((separators << 1) | cellBegins)) != 0)
            return std::nullopt;
        cellBegins = separators >> 63;
        for (std::uint64_t bits = separators; bits != 0; bits &= bits - 1) {
            if (column >= columns) {
                // Past the last column only where the row ends matters: the tabs before it are skipped
                // at once.
                const std::uint64_t breaks = bits & masks.breaks;
                bits &= ~(masks.tabs & (breaks == 0 ? ~std::uint64_t{0} : (breaks & (~breaks + 1)) - 1));
                if (bits == 0)
                    break;
            }
            const auto bit = static_cast<unsigned>(__builtin_ctzll(bits));
            const std::size_t at = from + bit;
            if (at == alsoBreak)
                continue;
            if (!endCell(at))
                return std::nullopt;
            if ((masks.tabs >> bit) & 1) {
                ++column;
                cellBegin = at + 1;
                continue;
            }
            endRow();
            std::size_t next = at + 1;
            if (text[at] == '\r' && next < size && text[next] == '\n')
                alsoBreak = next++;
            cellBegin = next;
            inRow = next < size;
            if (inRow && !beginRow(next))
                return std::nullopt;
        }
    }
    if (inRow) {
        if (!endCell(size))
            return std::nullopt;
        endRow();
    }
    bounds.resize(plain.rows * stride);
    return plain;
}

} // namespace

std::optional<PlainRows> ReadPlainTabularText(std::string_view text, std::size_t maxRows, std::size_t columns,
                                              std::size_t maxCellBytes, bool (*accepts)(std::string_view))
{
    const std::size_t size = text.size();
    // Room above the text's end for the ends of the cells its last row lacks.
    if (size == 0 || columns == 0 || maxRows == 0 || size > UINT32_MAX - columns)
        return std::nullopt;
    // A large text in parts that begin at a line break, read side by side: no cell
    // begins with a quote in a text read this way, so every line break ends a row.
    std::vector<std::size_t> firsts{0};
#ifndef BOOKLIST_NO_PASTE_ROWS_SIDE_BY_SIDE
    const std::size_t parts = std::clamp<std::size_t>(size / PartBytes, 1, MostParts);
#else
    const std::size_t parts = 1; // switched off: one part, on this thread
#endif
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t lineFeed = text.find('\n', std::max(firsts.back(), part * (size / parts)));
        if (lineFeed == std::string_view::npos || lineFeed + 1 >= size)
            break;
        firsts.push_back(lineFeed + 1);
    }
    firsts.push_back(size);
    const std::size_t count = firsts.size() - 1;
    std::vector<std::optional<PlainPart>> read(count);
    catalogue::ForEachPart(count, [&](std::size_t part) {
        read[part] = ReadPlainPart(text, firsts[part], firsts[part + 1], maxRows, columns, maxCellBytes);
        // A part begins at a line break's end, where no character goes on from the part before.
        if (read[part] && accepts != nullptr &&
            !accepts(text.substr(firsts[part], firsts[part + 1] - firsts[part])))
            read[part].reset();
    });

    PlainRows plain;
    for (std::size_t part = 0; part < count; ++part) {
        if (!read[part])
            return std::nullopt;
        plain.rows += read[part]->rows;
        plain.width = std::max(plain.width, read[part]->width);
        plain.bounds.push_back(std::move(read[part]->bounds));
    }
    if (plain.rows > maxRows)
        return std::nullopt;
    return plain;
}
