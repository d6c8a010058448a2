#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QFontMetrics>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <string_view>
#include <vector>

// The listed titles, one row each. Every row reports the size of the widest, so that a list view
// with uniform item sizes lays out only what it shows and still scrolls far enough sideways.
class ResultModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // Takes titles that each end with a carriage return, measured in `font`.
    void setTitles(std::string_view titles, const QFont& font);
    [[nodiscard]] const QStringList& titles() const { return titles_; }

private:
    // The width of a line, summed from the advances of its characters: shaping every line in full
    // would cost far more than showing the list, and the sum is at least as wide but for kerning.
    [[nodiscard]] int lineWidth(const QString& line, const QFontMetrics& metrics);

    QStringList titles_;
    QSize itemSize_;
    QFont measuredFont_;
    std::vector<std::int16_t> advances_; // per UTF-16 code unit of measuredFont_; -1 until measured
};
