#pragma once

#include "catalogue/CatalogueWindow.h"

#include <array>
#include <string>
#include <vector>

// A book table of plain texts with a years field, recording every message instead of showing it.
class FakeWindow final : public catalogue::CatalogueWindow {
public:
    using Row = std::array<std::string, 4>; // title, author, year, publisher: the table's columns

    std::vector<Row> rows; // data rows; the header row is implied
    std::string years;
    std::vector<std::string> messages;
    std::vector<int> yearMessageRows; // the row of each year message, in order

    [[nodiscard]] int RowCount() const override { return static_cast<int>(rows.size()) + 1; }
    [[nodiscard]] catalogue::Text Cell(int column, int row) const override
    {
        return rows.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column));
    }
    [[nodiscard]] std::string YearsText() const override { return years; }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void ShowYearMessage(int row, std::string_view text) override
    {
        yearMessageRows.push_back(row);
        ShowMessage(text);
    }
};
