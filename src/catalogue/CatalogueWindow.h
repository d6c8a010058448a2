#pragma once

#include "Text.h"

#include <string>
#include <string_view>

namespace catalogue {

// What the book logic needs of the window that holds the book table and the years field. The window
// implements it; tests implement it with a plain table of texts. All texts are UTF-8.
class CatalogueWindow {
public:
    virtual ~CatalogueWindow() = default;

    // Rows of the book table, the header row 0 included; at least 1.
    [[nodiscard]] virtual int RowCount() const = 0;
    // Text of a cell, columns 0 to 3; a cell that was never written is empty. Text still being typed
    // into a cell counts as that cell's text.
    [[nodiscard]] virtual Text Cell(int column, int row) const = 0;
    // The cells of data row `row` at once: its title, author and publisher written over the texts
    // given, and its year returned. A window that keeps a row's texts together reads them for the price
    // of one cell, and leaves a text that holds its cell already as it is.
    [[nodiscard]] virtual Text ReadRow(int row, Text& title, Text& author, Text& publisher) const
    {
        title = Cell(0, row);
        author = Cell(1, row);
        publisher = Cell(3, row);
        return Cell(2, row);
    }
    // A long table is read by several threads side by side, while the window's thread waits and nothing
    // else runs, when the window allows it: ReadRowSideBySide then reads a row as ReadRow does, from any
    // thread, making its copies through `copies`, and gives the year as a view valid until the table
    // changes.
    [[nodiscard]] virtual bool ReadsRowsSideBySide() const { return false; }
    [[nodiscard]] virtual std::string_view ReadRowSideBySide([[maybe_unused]] int row, Text& title,
                                                             Text& author, Text& publisher,
                                                             Text::OffThreadCopies& copies) const
    {
        copies.assign(title, {}, 0, 0);
        copies.assign(author, {}, 0, 0);
        copies.assign(publisher, {}, 0, 0);
        return {};
    }
    // Current text of the years field.
    [[nodiscard]] virtual std::string YearsText() const = 0;
    // Shows a modal message and returns once the user has closed it.
    virtual void ShowMessage(std::string_view text) = 0;
    // Shows the message that rejects the year of data row `row` (1 and up, as in Cell); a window with
    // no use for the row shows it as any other message.
    virtual void ShowYearMessage([[maybe_unused]] int row, std::string_view text) { ShowMessage(text); }

protected:
    CatalogueWindow() = default;
    CatalogueWindow(const CatalogueWindow&) = default;
    CatalogueWindow& operator=(const CatalogueWindow&) = default;
};

} // namespace catalogue
