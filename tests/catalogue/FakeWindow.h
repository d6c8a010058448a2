#pragma once

#include "catalogue/CatalogueWindow.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A book table of plain texts with a years field, recording every message instead of showing it.
class FakeWindow final : public catalogue::CatalogueWindow {
public:
    using Row = std::array<std::string, 4>; // title, author, year, publisher: the table's columns

    std::vector<Row> rows; // data rows; the header row is implied
    std::string years;
    std::vector<std::string> messages;
    std::vector<int> yearMessageRows;                   // the row of each year message, in order
    std::function<void(FakeWindow&)> duringYearMessage; // what the user does while a year message is open
    bool sideBySide = false;                            // whether long tables may be read on several threads
    // Rows read by the threads, by this window and its copies.
    std::shared_ptr<std::atomic<long>> rowsReadSideBySide = std::make_shared<std::atomic<long>>(0);

    [[nodiscard]] bool ReadsRowsSideBySide() const override
    {
        // The texts the threads read are made now (nothing changes the rows until a message is shown),
        // as slices of one text, as a pasted table's are: every thread copies from the same storage.
        shared.clear();
        if (!sideBySide)
            return false;
        std::string all;
        for (const Row& row : rows)
            for (const std::string& cell : row)
                all += cell;
        const catalogue::Text whole(all);
        std::size_t offset = 0;
        for (const Row& row : rows) {
            auto& cells = shared.emplace_back();
            for (std::size_t column = 0; column < row.size(); ++column) {
                cells[column] = whole.slice(offset, row[column].size());
                offset += row[column].size();
            }
        }
        return true;
    }
    [[nodiscard]] std::string_view ReadRowSideBySide(int row, catalogue::Text& title, catalogue::Text& author,
                                                     catalogue::Text& publisher,
                                                     catalogue::Text::OffThreadCopies& copies) const override
    {
        ++*rowsReadSideBySide;
        const auto& cells = shared.at(static_cast<std::size_t>(row - 1));
        copies.assign(title, cells[0], 0, cells[0].size());
        copies.assign(author, cells[1], 0, cells[1].size());
        copies.assign(publisher, cells[3], 0, cells[3].size());
        return cells[2].view();
    }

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
        if (duringYearMessage)
            duringYearMessage(*this);
    }

private:
    mutable std::vector<std::array<catalogue::Text, 4>> shared; // column order, as in `rows`
};
