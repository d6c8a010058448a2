#include "window/result/ResultModel.h"

#include "window/text/ShownText.h"
#include "window/text/Utf8.h"

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ends_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ShownText(line(index.row()));
    case Qt::SizeHintRole:
        return itemSize_;
    default:
        return {};
    }
}

std::string_view ResultModel::line(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    const std::size_t begin = at == 0 ? 0 : ends_[at - 1] + 1;
    return std::string_view(text_).substr(begin, ends_[at] - begin);
}

QString ResultModel::title(int row) const
{
    return FromUtf8(line(row));
}

QStringList ResultModel::titles() const
{
    QStringList all;
    all.reserve(static_cast<qsizetype>(ends_.size()));
    for (int row = 0; row < rowCount(); ++row)
        all.append(title(row));
    return all;
}

void ResultModel::setTitles(std::string titles, const QFont& font)
{
    const QFontMetrics metrics(font);
    if (advances_.empty() || font != measuredFont_) {
        measuredFont_ = font;
        advances_.assign(0x10000, -1);
    }

    std::vector<std::size_t> ends;
    int widest = 0;
    for (std::size_t begin = 0; begin < titles.size();) {
        std::size_t end = titles.find('\r', begin);
        if (end == std::string::npos)
            end = titles.size();
        widest = std::max(widest, lineWidth(std::string_view(titles).substr(begin, end - begin), metrics));
        ends.push_back(end);
        begin = end + 1;
    }

    beginResetModel();
    text_ = std::move(titles);
    ends_ = std::move(ends);
    // The margin is the one the item delegate draws the text with.
    itemSize_ = QSize(widest + 2 * metrics.averageCharWidth(), metrics.height() + 2);
    endResetModel();
}

int ResultModel::lineWidth(std::string_view line, const QFontMetrics& metrics)
{
    int width = 0;
    qsizetype characters = 0;
    for (std::size_t i = 0; i < line.size() && characters <= MaxShownCharacters; ++characters) {
        const auto lead = static_cast<unsigned char>(line[i]);
        char32_t code = lead;
        std::size_t length = 1;
        if (lead >= 0xF0) {
            // Characters beyond the first plane are rare: measure the shown line instead.
            return std::max(width, metrics.horizontalAdvance(ShownText(line)));
        }
        if (lead >= 0xE0 && i + 2 < line.size()) {
            code = ((lead & 0x0FU) << 12) | ((line[i + 1] & 0x3FU) << 6) | (line[i + 2] & 0x3FU);
            length = 3;
        } else if (lead >= 0xC0 && i + 1 < line.size()) {
            code = ((lead & 0x1FU) << 6) | (line[i + 1] & 0x3FU);
            length = 2;
        }
        std::int16_t& advance = advances_[code];
        if (advance < 0)
            advance = static_cast<std::int16_t>(std::max(0, metrics.horizontalAdvance(QChar(code))));
        width += advance;
        i += length;
    }
    return width;
}
