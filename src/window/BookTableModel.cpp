/*
 * Serves the books' texts to Qt's views and takes edits back. The row count the views see,
 * dataRows_, is kept apart from rows_, which may hold more rows than are shown. Reads of cells go
 * through cellText to Row::text; writes end in Row::setText, which rebuilds the row's packed
 * bytes, and are then announced with dataChanged.
 */
#include "BookTableModel.h"

#include "Utf8.h"

#include <QString>

#include <string>

namespace {

const std::array<QString, BookTableModel::ColumnCount> ColumnTitles{
    QStringLiteral("Название"), QStringLiteral("Автор"), QStringLiteral("Год издания"),
    QStringLiteral("Издательство")};

} // namespace

BookTableModel::BookTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int BookTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : dataRows_;
}

int BookTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BookTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return FromUtf8(cellText(index.column(), index.row()));
}

QVariant BookTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return ColumnTitles[static_cast<std::size_t>(section)];
    // Row headers come from the base class, which numbers them from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags BookTableModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool BookTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole)
        return false;
    const std::string text = ToUtf8(value.toString());
    Row& row = rows_[static_cast<std::size_t>(index.row())];
    // An unchanged text counts as accepted, but costs no new allocation and wakes no view.
    if (row.text(index.column()) == text)
        return true;
    row.setText(index.column(), text);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void BookTableModel::setDataRowCount(int rows)
{
    rows = std::max(rows, 0);
    if (rows > dataRows_) {
        // Qt takes inclusive row numbers: growing from 3 rows to 5 announces rows 3 to 4. The
        // store is enlarged before dataRows_ rises, so every shown row has a Row behind it.
        beginInsertRows({}, dataRows_, rows - 1);
        if (rows_.size() < static_cast<std::size_t>(rows))
            rows_.resize(static_cast<std::size_t>(rows));
        dataRows_ = rows;
        endInsertRows();
    } else if (rows < dataRows_) {
        beginRemoveRows({}, rows, dataRows_ - 1);
        // Only the count drops; rows_ keeps its size and texts.
        dataRows_ = rows;
        endRemoveRows();
    }
}

std::string_view BookTableModel::cellText(int column, int dataRow) const
{
    // The bound is dataRows_, not rows_.size(), so a hidden row reads as empty though its texts
    // are still stored.
    if (dataRow < 0 || dataRow >= dataRows_ || column < 0 || column >= ColumnCount)
        return {};
    return rows_[static_cast<std::size_t>(dataRow)].text(column);
}

void BookTableModel::setCellTexts(int column, int dataRow, const std::vector<std::vector<std::string>>& texts)
{
    if (column < 0 || dataRow < 0)
        return;
    // Lines past the last shown row are dropped: with 5 rows shown, 4 lines written at row 3 fill
    // only rows 3 and 4.
    const int lastRow = std::min(dataRows_, dataRow + static_cast<int>(texts.size())) - 1;
    int lastColumn = column - 1;
    for (int row = dataRow; row <= lastRow; ++row) {
        const auto& line = texts[static_cast<std::size_t>(row - dataRow)];
        const int columns = std::min(ColumnCount - column, static_cast<int>(line.size()));
        for (int c = 0; c < columns; ++c)
            rows_[static_cast<std::size_t>(row)].setText(column + c, line[static_cast<std::size_t>(c)]);
        lastColumn = std::max(lastColumn, column + columns - 1);
    }
    // One signal covers the rectangle as wide as the widest line written, so with uneven lines it
    // can include untouched cells. Nothing is sent when nothing was written.
    if (lastRow >= dataRow && lastColumn >= column)
        emit dataChanged(index(dataRow, column), index(lastRow, lastColumn), {Qt::DisplayRole, Qt::EditRole});
}

std::string_view BookTableModel::Row::text(int column) const
{
    const auto at = static_cast<std::size_t>(column);
    // A text begins where the one before it ends: with ends 2, 3, 3, 6, column 2 is empty and
    // column 3 is the 3 bytes from 3.
    const std::uint32_t begin = at == 0 ? 0 : ends_[at - 1];
    return {bytes_.get() + begin, ends_[at] - begin};
}

void BookTableModel::Row::setText(int column, std::string_view text)
{
    // These views point into the old bytes_, so it must stay alive until all four texts are
    // copied.
    std::array<std::string_view, ColumnCount> texts;
    std::size_t size = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        texts[static_cast<std::size_t>(c)] = c == column ? text : this->text(c);
        size += texts[static_cast<std::size_t>(c)].size();
    }
    // Allocated before ends_ is touched, so a failure here leaves the row as it was.
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    std::size_t end = 0;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        texts[c].copy(bytes.get() + end, texts[c].size());
        end += texts[c].size();
        ends_[c] = static_cast<std::uint32_t>(end);
    }
    bytes_ = std::move(bytes);
}
