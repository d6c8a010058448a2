#pragma once

#include "CatalogueWindow.h"
#include "Text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// One book, as typed into one row of the table (the field order is not the column order). Its texts
// share the table's: loading a row copies no bytes.
struct TBooks {
    Text Title;            // column 0
    Text Author;           // column 1
    Text Publisher;        // column 3
    std::int32_t Year = 0; // column 2; 0 while no valid year is known
};

using TBookList = std::vector<TBooks>;

// The program-wide book list: row r of the table is Books[r - 1].
extern TBookList Books;

// The year that the "last N years" are counted back from.
inline constexpr std::int32_t ReferenceYear = 2014;

inline constexpr std::string_view YearLengthMessage = "Введите год (например: 2000)";
inline constexpr std::string_view YearNumberMessage = "Год должен иметь числовое значение (например: 2010)";
inline constexpr std::string_view YearsLengthMessage = "Введите количество лет (например: 20)";
inline constexpr std::string_view YearsNumberMessage = "Количество лет должно быть числом (например: 15)";

// Rewrites `books` from the data rows of the window's table, one record per row, and shows one
// message for each row whose year is rejected; such a row keeps its texts and gets Year 0.
void LoadBooks(CatalogueWindow& window, TBookList& books);

// The titles of the books published in ReferenceYear - N or later, each followed by a carriage
// return, in list order; N is read from the window's years field. A rejected years text shows a
// message and gives an empty text.
[[nodiscard]] std::string FilterBooks(const TBookList& books, CatalogueWindow& window);

} // namespace catalogue
