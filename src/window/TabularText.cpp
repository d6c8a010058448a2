/*
 * Converts between a grid of cells and tab-separated clipboard text. The writer quotes just the
 * cells that would otherwise be split or misread; the reader goes through the text once, appending
 * to the last cell of the last row, and accepts rows of unequal length.
 */
#include "TabularText.h"

namespace {

bool NeedsQuotes(std::string_view cell)
{
    return cell.find_first_of("\t\r\n\"") != std::string_view::npos;
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

std::string WriteTabularText(const CellRange& rows)
{
    std::string text;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (row > 0)
            text += '\n';
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            if (column > 0)
                text += '\t';
            const std::string& cell = rows[row][column];
            if (!NeedsQuotes(cell)) {
                text += cell;
                continue;
            }
            // The cell a"b is written as "a""b".
            text += '"';
            for (const char c : cell) {
                if (c == '"')
                    text += '"';
                text += c;
            }
            text += '"';
        }
    }
    return text;
}

CellRange ReadTabularText(std::string_view text)
{
    CellRange rows;
    if (text.empty())
        return rows;
    rows.emplace_back().emplace_back();
    // A quote opens a quoted cell just at the cell's start; in 5"x it is an ordinary character.
    bool atCellStart = true;
    for (std::size_t i = 0; i < text.size();) {
        std::string& cell = rows.back().back();
        const char c = text[i];
        if (atCellStart && c == '"') {
            // A quoted cell runs to the quote that is not doubled; what follows it up to the next
            // separator is kept as it stands.
            for (++i; i < text.size(); ++i) {
                // A lone quote, or one at the end of the text, closes the cell; of a doubled pair
                // the first is skipped and the second kept. Without a closing quote the cell takes
                // the rest of the text, tabs and line breaks included.
                if (text[i] == '"' && (i + 1 == text.size() || text[i + 1] != '"'))
                    break;
                if (text[i] == '"')
                    ++i;
                cell += text[i];
            }
            ++i;
            atCellStart = false;
        } else if (c == '\t') {
            rows.back().emplace_back();
            atCellStart = true;
            ++i;
        } else if (IsLineBreak(c)) {
            // A carriage return with a line feed is one break, so "a\r\nb" moves from index 1 to 3
            // and gives two rows.
            i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            if (i < text.size())
                rows.emplace_back().emplace_back();
            atCellStart = true;
        } else {
            cell += c;
            atCellStart = false;
            ++i;
        }
    }
    return rows;
}
