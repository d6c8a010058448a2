#pragma once

#include <Qt>

#include <cstdint>
#include <vector>

class BookTableModel;

// The order a sort by one column puts the shown rows in: element i is the row that goes to place i.
//
// Texts go by the Russian collation (Cyrillic before Latin, case and "ё" told apart only where all
// else is equal), numbers within a text by their value ("Том 2" before "Том 10"). The year column goes
// by the year a Show reads from the cell, and its texts that are no year come after every year. A
// descending sort reverses that order; empty cells come last either way, and rows with equal keys keep
// their order.
[[nodiscard]] std::vector<std::uint32_t> SortedRows(const BookTableModel& model, int column,
                                                    Qt::SortOrder order);
