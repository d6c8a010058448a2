/*
 * Keeps one byte of match bits for each shown row and a running total, and answers counting,
 * stepping and listing from them without reading cell texts. Only search reads the model; it adds
 * to the total and expects its rows to be zero, so each caller clears or inserts zero bytes first.
 * The row updates do nothing while no search is active. A cell counts once, however many times the
 * text occurs in it.
 */
#include "window/find/TableSearch.h"

#include "window/table/BookTableModel.h"

#include <bit>
#include <numeric>

namespace {

int Matches(std::uint8_t row)
{
    return std::popcount(row);
}

// Reading order: row by row, each left to right.
int Position(CellPlace place)
{
    return place.row * BookTableModel::ColumnCount + place.column;
}

} // namespace

void TableSearch::start(const BookTableModel& model, TextMatch match)
{
    active_ = true;
    // The match is taken by value, so rowsMoved can pass match_ itself here.
    match_ = std::move(match);
    // Zeroes every row, as search requires; for an empty table the last row is -1 and nothing is
    // searched.
    rows_.assign(static_cast<std::size_t>(model.rowCount()), 0);
    total_ = 0;
    search(model, 0, model.rowCount() - 1);
}

void TableSearch::stop()
{
    active_ = false;
    // Swapping with an empty vector gives the memory back, which clear() would not promise. match_
    // is kept.
    std::vector<std::uint8_t>().swap(rows_);
    total_ = 0;
}

void TableSearch::search(const BookTableModel& model, int first, int last)
{
    // Nothing to find matches no cell: the rows stay zero and so does their share of the total.
    if (match_.empty())
        return;
    // Shared by all the cells, so folding reuses one buffer instead of allocating for each.
    std::string scratch;
    for (int row = first; row <= last; ++row) {
        std::uint8_t found = 0;
        for (int column = 0; column < BookTableModel::ColumnCount; ++column)
            if (match_.matches(model.cellText(row, column), scratch))
                found |= static_cast<std::uint8_t>(1U << column);
        rows_[static_cast<std::size_t>(row)] = found;
        total_ += Matches(found);
    }
}

void TableSearch::rowsChanged(const BookTableModel& model, int first, int last)
{
    if (!active_)
        return;
    last = std::min(last, static_cast<int>(rows_.size()) - 1);
    // Takes the old matches out of the total before the rows are searched again: with a total of
    // 10, a row going from three matches to one gives 7, then 8.
    for (int row = first; row <= last; ++row) {
        total_ -= Matches(rows_[static_cast<std::size_t>(row)]);
        rows_[static_cast<std::size_t>(row)] = 0;
    }
    search(model, first, last);
}

void TableSearch::rowsInserted(const BookTableModel& model, int first, int count)
{
    if (!active_)
        return;
    // Later rows shift with their bits intact, so only the new ones are searched.
    rows_.insert(rows_.begin() + first, static_cast<std::size_t>(count), 0);
    search(model, first, first + count - 1);
}

void TableSearch::rowsRemoved(int first, int count)
{
    if (!active_)
        return;
    const auto from = rows_.begin() + first;
    // Must precede the erase, while the removed rows' bits can still be counted.
    total_ -=
        std::accumulate(from, from + count, 0, [](int sum, std::uint8_t row) { return sum + Matches(row); });
    rows_.erase(from, from + count);
}

// Takes the outcome from the caller instead of searching. Each place must lie within rows_, and
// found must have an entry for each place. Recounting the row at every cell keeps the total right
// when several places share a row.
void TableSearch::cellsWritten(const std::vector<CellPlace>& places, const std::vector<bool>& found)
{
    for (std::size_t i = 0; i < places.size(); ++i) {
        std::uint8_t& row = rows_[static_cast<std::size_t>(places[i].row)];
        const auto bit = static_cast<std::uint8_t>(1U << places[i].column);
        total_ -= Matches(row);
        row = found[i] ? row | bit : row & ~bit;
        total_ += Matches(row);
    }
}

int TableSearch::ordinal(CellPlace place) const
{
    if (!found(place.row, place.column))
        return 0;
    const auto row = static_cast<std::size_t>(place.row);
    const int before = std::accumulate(rows_.begin(), rows_.begin() + place.row, 0,
                                       [](int sum, std::uint8_t r) { return sum + Matches(r); });
    // Counts the bits below the column. With rows 0b011 and 0b101, the place in row 1, column 2
    // has 2 matches before its row and 1 to its left, so it is number 4.
    return before + Matches(static_cast<std::uint8_t>(rows_[row] & ((1U << place.column) - 1))) + 1;
}

std::optional<TableSearch::Hit> TableSearch::next(CellPlace from, bool forward) const
{
    if (!active_ || total_ == 0)
        return std::nullopt;
    const int cells = static_cast<int>(rows_.size()) * BookTableModel::ColumnCount;
    // Brings places outside the table to just before the first cell or just past the last, so a
    // step either way starts at the edge.
    const int start = std::clamp(Position(from), -1, cells);
    const auto isMatch = [&](int position) {
        return (rows_[static_cast<std::size_t>(position / BookTableModel::ColumnCount)] >>
                    (position % BookTableModel::ColumnCount) &
                1U) != 0;
    };
    // Whole rows without a match are passed over a byte at a time.
    const auto seek = [&](int position, int end, int step) {
        while (step > 0 ? position < end : position > end) {
            // A skip starts only at the edge where the scan enters a row, so it lands on the same
            // edge of the next row and passes over no unchecked cell.
            if (position % BookTableModel::ColumnCount == (step > 0 ? 0 : BookTableModel::ColumnCount - 1) &&
                rows_[static_cast<std::size_t>(position / BookTableModel::ColumnCount)] == 0) {
                position += step * BookTableModel::ColumnCount;
                continue;
            }
            if (isMatch(position))
                return position;
            position += step;
        }
        return -2;
    };
    int position = forward ? seek(start + 1, cells, 1) : seek(start - 1, -1, -1);
    bool wrapped = false;
    if (position < 0) {
        wrapped = true;
        // The second pass covers the whole table, the starting cell included, so a sole match is
        // reached again from itself, with wrapped set.
        position = forward ? seek(0, cells, 1) : seek(cells - 1, -1, -1);
    }
    if (position < 0)
        return std::nullopt;
    const CellPlace place{position / BookTableModel::ColumnCount, position % BookTableModel::ColumnCount};
    return Hit{place, ordinal(place), wrapped};
}

std::vector<CellPlace> TableSearch::places() const
{
    std::vector<CellPlace> places;
    places.reserve(static_cast<std::size_t>(total_));
    for (std::size_t row = 0; row < rows_.size(); ++row)
        for (int column = 0; rows_[row] != 0 && column < BookTableModel::ColumnCount; ++column)
            if ((rows_[row] >> column & 1U) != 0)
                places.push_back({static_cast<int>(row), column});
    return places;
}
