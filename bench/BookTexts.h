#pragma once

#include "catalogue/CatalogueWindow.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

using BookRow = std::array<std::string, 4>; // title, author, year, publisher

// Rows as people type them: titles of 10 to 60 characters, half of them Cyrillic, shorter authors and
// publishers, years from 1950 to 2014, and with `wrongYears` a wrong year in one row in a hundred.
// The same rows for the same count.
std::vector<BookRow> MakeBookRows(std::size_t count, bool wrongYears = true);

// The rows as a spreadsheet puts them on the clipboard.
std::string ClipboardText(const std::vector<BookRow>& rows);

// The book table as plain texts, counting messages instead of showing them.
class TableOfTexts final : public catalogue::CatalogueWindow {
public:
    std::vector<BookRow> rows;
    std::string years = "15";
    std::size_t messages = 0;

    [[nodiscard]] int RowCount() const override { return static_cast<int>(rows.size()) + 1; }
    [[nodiscard]] std::string_view Cell(int column, int row) const override
    {
        return rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)];
    }
    [[nodiscard]] std::string YearsText() const override { return years; }
    void ShowMessage(std::string_view) override { ++messages; }
};
