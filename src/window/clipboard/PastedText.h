#pragma once

#include "catalogue/Text.h"
#include "window/table/CellBlock.h"

#include <cstddef>
#include <optional>

// The clipboard's text as it stands, in UTF-8: another program's as it offers it, else as Qt reads it.
// A byte order mark at the start is not part of it. Nothing when the program that owns the clipboard
// did not hand its text over in time.
[[nodiscard]] std::optional<catalogue::Text> ClipboardText();

// A tab-separated text read as a block of cells for the table, before the table changes. Each cell is
// a slice of the text where it stands in it (a quoted cell, whose quotes are dropped, has a text of its
// own), so a large paste copies nothing; a text made mostly of separators, or of cells past the
// last column, has its cells copied out instead, so that the table keeps no more than it shows.
// Reading is bounded by what may be written: it stops at the first row past the limit, and cells past
// the last column are skipped.
class PastedText {
public:
    enum class Outcome { Empty, Read, TooManyRows, CellTooLong, PastTheTable };

    struct Limits {
        std::size_t maxRows = 0;    // the most rows one paste writes
        std::size_t columns = 0;    // from where it lands to the table's last column
        std::size_t rowRoom = 0;    // rows the table has room for below where it lands
        std::size_t cellLength = 0; // the most UTF-16 code units a cell holds
    };

    // `text` is UTF-8, or the program's own UTF-8 that may keep a lone surrogate.
    PastedText(const catalogue::Text& text, const Limits& limits);

    [[nodiscard]] Outcome outcome() const { return outcome_; }
    // The cells read, as many columns as the widest row; empty unless the outcome is Read.
    [[nodiscard]] CellBlock takeCells() { return std::move(cells_); }

private:
    Outcome outcome_ = Outcome::Empty;
    CellBlock cells_;
};
