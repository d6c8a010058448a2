/*
 * Works out the row order for a sort without changing the model. Rows are split by their cell in
 * the sorted column into years, texts and empty cells; the first two lists are sorted apart, then
 * the three are joined. Outside the year column every filled cell counts as a text. The lists are
 * filled in ascending row number and sorted stably, and rows with equal keys keep their order only
 * because of both.
 */
#include "window/table/RowSort.h"

#include "catalogue/Books.h"
#include "window/table/BookTableModel.h"
#include "window/text/Utf8.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace {

// Sorts `rows` by their keys, keeping the order of equal ones, ascending or descending.
template <class Key> void SortByKey(std::vector<std::pair<Key, std::uint32_t>>& rows, bool ascending)
{
    // Descending swaps the operands rather than reversing the result, which would turn equal keys
    // round too: 1990 in rows 3 and 8 stays 3, 8 either way.
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return b.first < a.first; });
}

// The rows of texts in collation order: each text's sort key made once, then the keys compared.
std::vector<std::uint32_t> ByCollation(const BookTableModel& model, int column,
                                       const std::vector<std::uint32_t>& rows, bool ascending)
{
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setNumericMode(true);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows.size());
    for (const std::uint32_t row : rows)
        keys.push_back(collator.sortKey(FromUtf8(model.cellText(static_cast<int>(row), column))));
    // Positions in `rows`, not row numbers, because keys[i] belongs to rows[i]; the loop at the
    // end maps them back. With rows {4, 7, 9} and positions sorted to {2, 0, 1}, the result is {9,
    // 4, 7}.
    std::vector<std::uint32_t> sorted(rows.size());
    for (std::uint32_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    if (ascending)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[b].compare(keys[a]) < 0; });
    for (std::uint32_t& at : sorted)
        at = rows[at];
    return sorted;
}

} // namespace

std::vector<std::uint32_t> SortedRows(const BookTableModel& model, int column, Qt::SortOrder order)
{
    const bool ascending = order == Qt::AscendingOrder;
    const auto count = static_cast<std::uint32_t>(model.rowCount());
    std::vector<std::pair<std::int32_t, std::uint32_t>> years;
    std::vector<std::uint32_t> texts;
    std::vector<std::uint32_t> empty;
    for (std::uint32_t row = 0; row < count; ++row) {
        const std::string_view text = model.cellText(static_cast<int>(row), column);
        if (text.empty())
            empty.push_back(row);
        else if (const auto year =
                     column == BookTableModel::YearColumn ? catalogue::ReadYear(text) : std::nullopt)
            years.emplace_back(*year, row);
        else
            texts.push_back(row);
    }
    SortByKey(years, ascending);
    if (!texts.empty())
        texts = ByCollation(model, column, texts, ascending);
    // If rows 0 and 3 read as 1990 and 1985, row 2 is a text and row 1 is empty, ascending gives
    // 3, 0, 2, 1 and descending 2, 0, 3, 1.
    std::vector<std::uint32_t> sorted;
    sorted.reserve(count);
    const auto appendYears = [&] {
        for (const auto& year : years)
            sorted.push_back(year.second);
    };
    // Years before texts, and the reverse when descending; empty cells last.
    if (ascending)
        appendYears();
    sorted.insert(sorted.end(), texts.begin(), texts.end());
    if (!ascending)
        appendYears();
    sorted.insert(sorted.end(), empty.begin(), empty.end());
    return sorted;
}
