#include "window/text/TabularText.h"

#include <limits>

std::string WriteTabularText(const CellRange& rows)
{
    std::string text;
    for (const CellRow& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (column > 0)
                text += '\t';
            const std::string& cell = row[column];
            if (cell.find_first_of("\t\r\n\"") == std::string::npos) {
                text += cell;
                continue;
            }
            text += '"';
            for (const char c : cell) {
                if (c == '"')
                    text += '"';
                text += c;
            }
            text += '"';
        }
        text += '\n';
    }
    return text;
}

CellRange ReadTabularText(std::string_view text)
{
    CellRange rows;
    ReadTabularText(text, std::numeric_limits<std::size_t>::max() - 1,
                    std::numeric_limits<std::size_t>::max(),
                    [&](std::size_t row, std::size_t, const TabularCell<char>& cell) {
                        if (row == rows.size())
                            rows.emplace_back();
                        rows.back().push_back(cell.text());
                    });
    return rows;
}
