#pragma once

#include "catalogue/Text.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a cell is: its data row, then its column.
struct CellPlace {
    int row = 0;
    int column = 0;
    friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

// A rectangle of cell texts, row by row, sharing the table's texts.
struct CellBlock {
    int columns = 0;
    int rows = 0;
    std::vector<catalogue::Text> texts; // rows * columns of them; none when every cell is empty
    // Per row, the mark of its year as the table keeps it (0: none), when the block covers the year
    // cell of a shown row; none when no row of it is marked. Writing the block gives them back.
    std::vector<std::uint8_t> marks;
    // Or, for cells read out of one text, as a paste's are, and none of `texts`: cell i, row by row, is
    // the bytes [bounds[2i], bounds[2i + 1]) of `shared`. A large paste then costs two offsets a cell
    // until it is written, rather than a text each.
    catalogue::Text shared{};
    std::vector<std::uint32_t> bounds{};

    [[nodiscard]] std::uint8_t markAt(int row) const
    {
        return marks.empty() ? std::uint8_t{0} : marks[static_cast<std::size_t>(row)];
    }

    [[nodiscard]] catalogue::Text at(int row, int column) const
    {
        const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                 static_cast<std::size_t>(column);
        if (!bounds.empty())
            return shared.slice(bounds[2 * cell], bounds[2 * cell + 1] - bounds[2 * cell]);
        return texts.empty() ? catalogue::Text() : texts[cell];
    }
    // Forgets its texts when all of them are empty, and its marks when none is set.
    void compact();
    // Forgets what it holds, keeping its size.
    void forgetContents()
    {
        // Swapped out rather than assigned empty, which would keep their room.
        std::vector<catalogue::Text>().swap(texts);
        std::vector<std::uint8_t>().swap(marks);
        std::vector<std::uint32_t>().swap(bounds);
        shared = {};
    }
    // What keeping the block costs: its list of texts, and each allocation they lie in once.
    [[nodiscard]] std::size_t bytes() const;
    // Copies out the texts that would keep far more than themselves alive (a few cells of a large
    // pasted text, whose other rows are gone), so that what the block keeps is about what it holds.
    // Cells read out of one text are all of that text's that is kept: they stay as they are.
    void keepOnlyOwnTexts();
};
