#include "BookTableModel.h"

#include "Utf8.h"

#include <QString>

namespace {

const std::array<QString, BookTableModel::ColumnCount> ColumnTitles{
    QStringLiteral("Название"), QStringLiteral("Автор"), QStringLiteral("Год издания"),
    QStringLiteral("Издательство")};

const std::string NoText;

} // namespace

BookTableModel::BookTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int BookTableModel::rowCount(const QModelIndex& parent) const
{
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
    std::string text = ToUtf8(value.toString());
    std::string& cell =
        cells_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    if (cell == text)
        return true;
    cell = std::move(text);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void BookTableModel::setDataRowCount(int rows)
{
    rows = std::max(rows, 0);
    if (rows > dataRows_) {
        beginInsertRows({}, dataRows_, rows - 1);
        if (cells_.size() < static_cast<std::size_t>(rows))
            cells_.resize(static_cast<std::size_t>(rows));
        dataRows_ = rows;
        endInsertRows();
    } else if (rows < dataRows_) {
        beginRemoveRows({}, rows, dataRows_ - 1);
        dataRows_ = rows;
        endRemoveRows();
    }
}

const std::string& BookTableModel::cellText(int column, int dataRow) const
{
    if (dataRow < 0 || dataRow >= dataRows_ || column < 0 || column >= ColumnCount)
        return NoText;
    return cells_[static_cast<std::size_t>(dataRow)][static_cast<std::size_t>(column)];
}
