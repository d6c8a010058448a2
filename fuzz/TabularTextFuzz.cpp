// Clipboard text both ways. For any text, reading never keeps more rows than the limit plus one, nor
// more cells a row than the table has columns; and any table of cells, written then read, comes back
// as it was.
#include "window/text/TabularText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::size_t MaxRows = 50;
constexpr std::size_t Columns = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Read with the limits, the text gives the same cells as read whole, cut to the limits.
    CellRange bounded;
    const std::size_t rows = ReadTabularText(
        text, MaxRows, Columns, [&](std::size_t row, std::size_t column, const TabularCell<char>& cell) {
            Check(row < MaxRows && column < Columns && row + 1 >= bounded.size());
            if (row == bounded.size())
                bounded.emplace_back();
            Check(column == bounded.back().size());
            bounded.back().push_back(cell.text());
        });
    Check(rows <= MaxRows + 1 && bounded.size() == std::min(rows, MaxRows));
    CellRange whole = ReadTabularText(text);
    Check(rows == std::min(whole.size(), MaxRows + 1));
    if (whole.size() > MaxRows)
        whole.resize(MaxRows);
    for (CellRow& row : whole)
        if (row.size() > Columns)
            row.resize(Columns);
    Check(bounded == whole);

    // The same bytes taken as a table: rows at each 0x01, cells at each 0x02.
    CellRange cells(1);
    cells.back().emplace_back();
    for (const char c : text) {
        if (c == '\x01') {
            cells.emplace_back().emplace_back();
        } else if (c == '\x02') {
            cells.back().emplace_back();
        } else {
            cells.back().back() += c;
        }
    }
    Check(ReadTabularText(WriteTabularText(cells)) == cells);
    return 0;
}
