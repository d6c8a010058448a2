#pragma once

#include "window/find/TextMatch.h"
#include "window/table/CellBlock.h"

#include <cstdint>
#include <optional>
#include <vector>

class BookTableModel;

// Which shown cells a search finds, kept while the search is open: a byte a row, a bit a column, so
// that the count, the next match and the highlight cost no search of their own, and a change of the
// table searches again only the rows it changed.
class TableSearch {
public:
    // A match reached from a cell, row by row.
    struct Hit {
        CellPlace place;
        int ordinal = 0;      // its number among all matches, from 1
        bool wrapped = false; // the search went round past the end (or the start) to reach it
    };

    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] const TextMatch& match() const { return match_; }
    // Starts, or starts anew, searching the shown rows for `match`.
    void start(const BookTableModel& model, TextMatch match);
    void stop();

    [[nodiscard]] int total() const { return total_; }
    [[nodiscard]] bool found(int row, int column) const
    {
        return active_ && row >= 0 && static_cast<std::size_t>(row) < rows_.size() &&
               (rows_[static_cast<std::size_t>(row)] >> column & 1U) != 0;
    }
    // Its number among all matches, from 1; 0 for a cell that is no match.
    [[nodiscard]] int ordinal(CellPlace place) const;
    // The next match after `from` in reading order (or the previous one before it), round past the end;
    // `from` may be (-1, -1), before the first cell, or past the last.
    [[nodiscard]] std::optional<Hit> next(CellPlace from, bool forward) const;
    // Every match, in reading order.
    [[nodiscard]] std::vector<CellPlace> places() const;

    // The table changed: its rows from `first` to `last` were written, inserted or removed; or all of
    // them moved.
    void rowsChanged(const BookTableModel& model, int first, int last);
    void rowsInserted(const BookTableModel& model, int first, int count);
    void rowsRemoved(int first, int count);
    void rowsMoved(const BookTableModel& model) { start(model, match_); }
    // Cells the search itself wrote, each found or not now.
    void cellsWritten(const std::vector<CellPlace>& places, const std::vector<bool>& found);

private:
    // Searches the rows from `first` to `last`, which hold no matches yet.
    void search(const BookTableModel& model, int first, int last);

    bool active_ = false;
    TextMatch match_;
    std::vector<std::uint8_t> rows_; // per shown row, bit c: column c holds a match
    int total_ = 0;
};
