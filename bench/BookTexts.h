#pragma once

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
