#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QSize>
#include <QStringList>

#include <string_view>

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
    QStringList titles_;
    QSize itemSize_;
};
