#pragma once

#include "catalogue/Books.h"

#include <QAbstractListModel>
#include <QFont>
#include <QFontMetrics>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <string_view>
#include <vector>

// The listed titles, one row each, kept as the book logic listed them and turned into Qt's texts only
// for the rows on screen, and then only as much of a title as a row can show; a line break inside a
// title is drawn as a mark. Every row reports the size of the widest, so that a list view with uniform
// item sizes lays out only what it shows and still scrolls far enough sideways.
class ResultModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    // Asked for every row each time the list lays itself out: answered without the virtual calls of
    // the general check.
    [[nodiscard]] QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override
    {
        return row >= 0 && column == 0 && static_cast<std::size_t>(row) < titles_.size() && !parent.isValid()
                   ? createIndex(row, 0)
                   : QModelIndex();
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // Takes the titles, to be measured in `font`; gives back the ones it showed, whose memory the
    // next titles may be written into.
    catalogue::TTitleList setTitles(catalogue::TTitleList titles, const QFont& font);
    // Titles that each end with a carriage return, none holding one.
    void setTitles(std::string_view joined, const QFont& font)
    {
        setTitles(catalogue::TTitleList(joined), font);
    }
    // A whole title, however long, line breaks and all.
    [[nodiscard]] QString title(int row) const;
    [[nodiscard]] QStringList titles() const;
    [[nodiscard]] const catalogue::TTitleList& list() const { return titles_; }

private:
    // At least the width of the shown part of a line, summed from the advances of its characters, each
    // rounded up: shaping every line in full would cost far more than showing the list. A line with a
    // character beyond the first plane is measured as drawn.
    [[nodiscard]] int lineBound(std::string_view line, const QFontMetricsF& metrics);
    // The same for a line of at most MaxShownCharacters bytes, all of one- and two-byte characters
    // already measured and none a line break: the usual title, in one tight loop. -1 for any other.
    [[nodiscard]] int narrowLineWidth(std::string_view line) const noexcept;
    [[nodiscard]] int advance(char32_t code, const QFontMetricsF& metrics);
    [[nodiscard]] int narrowAdvance(char32_t code, const QFontMetricsF& metrics);
    void measureFont(const QFont& font, const QFontMetricsF& metrics);
    // The width of the widest of the titles' lines as drawn.
    [[nodiscard]] int widestLine(const catalogue::TTitleList& titles, const QFont& font);

    catalogue::TTitleList titles_;
    QSize itemSize_;
    int widest_ = 0; // the width of the widest of titles_' lines
    QFont measuredFont_;
    // The advances in measuredFont_ of the characters of one or two bytes (a line break's being its
    // mark's), and of the rest of the first plane, each measured when first met (-1 until then).
    std::vector<std::int16_t> narrowAdvances_;
    std::vector<std::int16_t> advances_;
    int widestPerByte_ = 0; // no byte of a line of one- and two-byte characters is drawn wider
};
