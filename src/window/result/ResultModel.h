#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QFontMetrics>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

// The listed titles, one row each, kept as the book logic wrote them and turned into Qt's texts only
// for the rows on screen, and then only as much of a title as a row can show. Every row reports the
// size of the widest, so that a list view with uniform item sizes lays out only what it shows and
// still scrolls far enough sideways.
class ResultModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // Takes titles that each end with a carriage return, to be measured in `font`.
    void setTitles(std::string titles, const QFont& font);
    // A whole title, however long.
    [[nodiscard]] QString title(int row) const;
    [[nodiscard]] QStringList titles() const;

private:
    // The width of the shown part of a line, summed from the advances of its characters: shaping
    // every line in full would cost far more than showing the list, and the sum is at least as wide
    // but for kerning.
    [[nodiscard]] int lineWidth(std::string_view line, const QFontMetrics& metrics);
    [[nodiscard]] std::string_view line(int row) const;

    std::string text_;              // every title followed by a carriage return
    std::vector<std::size_t> ends_; // where each title ends in text_
    QSize itemSize_;
    QFont measuredFont_;
    std::vector<std::int16_t>
        advances_; // per character of the first plane in measuredFont_; -1 until measured
};
