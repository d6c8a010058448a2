/*
 * Splits one block of text into rows and gives a list view each row's text and one shared size.
 * That size comes from the widest line, found by adding up cached character widths, so repeated
 * listings in the same font seldom measure anything again.
 */
#include "ResultModel.h"

#include "Utf8.h"

#include <QFontMetrics>

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return titles_[index.row()];
    case Qt::SizeHintRole:
        return itemSize_;
    default:
        return {};
    }
}

void ResultModel::setTitles(std::string_view titles, const QFont& font)
{
    QStringList lines;
    // "A\r\rB\r" gives three rows, the middle one empty; a last title without its carriage return
    // is still listed.
    for (std::size_t start = 0; start < titles.size();) {
        std::size_t end = titles.find('\r', start);
        if (end == std::string_view::npos)
            end = titles.size();
        lines.append(FromUtf8(titles.substr(start, end - start)));
        start = end + 1;
    }

    const QFontMetrics metrics(font);
    if (font != measuredFont_) {
        measuredFont_ = font;
        advances_.assign(0x10000, -1);
    }
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, lineWidth(line, metrics));

    // The widths are measured before the reset starts; titles and size then change together, so a
    // view does not see one without the other.
    beginResetModel();
    titles_ = std::move(lines);
    // The margin is the one the item delegate draws the text with.
    itemSize_ = QSize(widest + 2 * metrics.averageCharWidth(), metrics.height() + 2);
    endResetModel();
}

int ResultModel::lineWidth(const QString& line, const QFontMetrics& metrics)
{
    int width = 0;
    for (const QChar c : line) {
        if (c.isSurrogate()) // characters beyond the first plane are rare: measure the line itself
            return std::max(width, metrics.horizontalAdvance(line));
        std::int16_t& advance = advances_[c.unicode()];
        // A negative advance is stored as 0, because below zero means not measured yet.
        if (advance < 0)
            advance = static_cast<std::int16_t>(std::max(0, metrics.horizontalAdvance(c)));
        width += advance;
    }
    return width;
}
