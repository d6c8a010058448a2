#pragma once

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

class CellDelegate;

// The first screen of a paste, drawn off screen while the rest of its text still comes from its
// owner, so that the letters it needs are made, and its texts laid out, by the time the table is
// painted: letters drawn for the first time and texts laid out are most of what the first paint after
// a paste costs. One row is drawn a step, from the text received so far; nothing drawn is ever shown.
class PasteDrawnAhead {
public:
    // Rows as `cells` draws them with `option` (the view's, in the state of a selected cell): their
    // cells at `columns` (a row's cells in viewport pixels as the view paints them, one per column
    // from where the paste lands, their top at 0), from `top` down to `bottom`, `rowHeight` apart.
    PasteDrawnAhead(const CellDelegate* cells, QStyleOptionViewItem option, std::vector<QRect> columns,
                    int top, int rowHeight, int bottom);

    // Draws the next row when `soFar`, the beginning of the pasted text, holds it whole; false when
    // there is none to draw yet, or no more.
    bool drawNextRow(std::string_view soFar) noexcept;

private:
    bool drawRow(std::string_view soFar);

    const CellDelegate* cells_; // none: nothing is drawn
    QStyleOptionViewItem option_;
    std::vector<QRect> columns_;
    int top_, rowHeight_, bottom_;
    std::size_t rowStart_ = 0; // where the next row begins in the text
    std::size_t searched_ = 0; // how far its end has been looked for
    bool done_ = false;
    QImage image_;
    std::optional<QPainter> painter_; // on image_, once a row is drawn
};
