#pragma once

#include <string>
#include <string_view>
#include <vector>

// Cells as spreadsheets put them on the clipboard: cells separated by tabs, rows by line breaks, and a
// cell that holds a tab, a line break or a double quote written in double quotes, its quotes doubled.
using CellRange = std::vector<std::vector<std::string>>;

[[nodiscard]] std::string WriteTabularText(const CellRange& rows);
// Reads any text: one line break at the very end ends the last row and adds none.
[[nodiscard]] CellRange ReadTabularText(std::string_view text);
