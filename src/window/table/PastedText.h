#pragma once

#include "catalogue/Text.h"
#include "window/table/XSelection.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The clipboard's text read as a block of cells and made ready for the table, before the table changes:
// its cells end to end in one shared text (or, past MaxSharedBytes, one text a row), with where each
// cell ends; or, when the text needs no change to be the table's (UTF-8 whose cells read as they
// stand, pasted over whole rows), that very text, with where each row's cells lie in it. Reading is bounded
// by what may be written: it stops at the first row past the limit, and cells past the last column are
// skipped, never converted.
class PastedText {
public:
    enum class Outcome { Empty, Read, TooManyRows, CellTooLong, PastTheTable };

    // The most bytes one shared text of a paste holds.
    static constexpr std::size_t MaxSharedBytes = std::size_t{1} << 30;

    // Reads the clipboard for a paste of at most `maxRows` rows and `columns` columns, of which at
    // most `rowRoom` fit into the table below where it lands.
    PastedText(std::size_t maxRows, std::size_t columns, std::size_t rowRoom);

    [[nodiscard]] Outcome outcome() const { return outcome_; }
    [[nodiscard]] int rows() const { return static_cast<int>(rows_); }
    [[nodiscard]] int columns() const { return static_cast<int>(width_); }
    // The texts, each holding `rowsPerText` rows (the last one maybe fewer).
    [[nodiscard]] const std::vector<catalogue::Text>& texts() const { return texts_; }
    [[nodiscard]] std::size_t rowsPerText() const { return rowsPerText_; }
    // Where the cells of rows [firstRow, firstRow + count) end, row by row, in their text.
    [[nodiscard]] std::span<const std::uint32_t> ends(std::size_t firstRow, std::size_t count) const
    {
        return std::span(ends_).subspan(firstRow * width_, count * width_);
    }
    // Whether the rows are slices of the clipboard's own text, texts()'s only one, their cells one
    // separator apart: then bounds() tells where they lie, ColumnCount + 1 offsets a row (where the
    // row begins, where each of its cells ends) in lists one after another, and ends() tells nothing.
    [[nodiscard]] bool separated() const { return separated_; }
    [[nodiscard]] const std::vector<std::vector<std::uint32_t>>& bounds() const { return bounds_; }

private:
    // Takes a UTF-8 text as the rows' own when it needs no change; false when it does.
    bool adopt(const catalogue::Text& text, std::size_t maxRows, std::size_t columns, std::size_t rowRoom);
    // Reads a text as UTF-8 or as Qt's UTF-16; false when one of the kept cells of a UTF-8 text is not
    // UTF-8, which Qt's own reading then decides.
    template <class Char>
    bool read(std::basic_string_view<Char> text, std::size_t maxRows, std::size_t columns,
              std::size_t rowRoom);
    // The same in one pass, the cells written while they are checked, for all but the largest texts.
    template <class Char>
    bool readOnce(std::basic_string_view<Char> text, std::size_t maxRows, std::size_t columns,
                  std::size_t rowRoom);

    Outcome outcome_ = Outcome::Empty;
    std::size_t rows_ = 0;
    std::size_t width_ = 0;
    std::vector<catalogue::Text> texts_;
    std::size_t rowsPerText_ = 0;
    std::vector<std::uint32_t> ends_;
    bool separated_ = false;
    std::vector<std::vector<std::uint32_t>> bounds_;
};
