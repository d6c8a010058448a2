#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using BookRow = std::array<std::string, 4>; // title, author, year, publisher

// Rows as people type them: titles of 10 to 60 characters, half of them Cyrillic, shorter authors and
// publishers, years from 1950 to 2014, and with `wrongYears` a wrong year in one row in a hundred.
// The same rows for the same count.
std::vector<BookRow> MakeBookRows(std::size_t count, bool wrongYears = true);

// The rows as a spreadsheet puts them on the clipboard.
std::string ClipboardText(const std::vector<BookRow>& rows);

// A digest of texts one after another, each followed by a byte that ends it (64-bit FNV-1a): every
// cell or title two programs hold, compared at the cost of one number.
class Digest {
public:
    void add(std::string_view text, char end);
    [[nodiscard]] std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 14695981039346656037ULL;
};

// The digest of a table's rows, each cell ended by a tab and each row by a line feed.
std::uint64_t RowsDigest(const std::vector<BookRow>& rows);
