#include "window/table/PasteDrawnAhead.h"

#include "window/table/CellDelegate.h"
#include "window/text/ShownText.h"
#include "window/text/Utf8.h"

#include <algorithm>
#include <cstring>

namespace {

// A row longer than this is not waited for: what a first screen needs lies well within it.
constexpr std::size_t MostRowBytes = std::size_t{64} << 10;

} // namespace

PasteDrawnAhead::PasteDrawnAhead(const CellDelegate* cells, QStyleOptionViewItem option,
                                 std::vector<QRect> columns, int top, int rowHeight, int bottom)
    : cells_(cells), option_(std::move(option)), columns_(std::move(columns)), top_(top),
      rowHeight_(rowHeight), bottom_(bottom),
      done_(cells == nullptr || columns_.empty() || rowHeight <= 0 || top < -rowHeight)
{
}

bool PasteDrawnAhead::drawNextRow(std::string_view soFar) noexcept
{
    try {
        return drawRow(soFar);
    } catch (...) {
        // Only the letters are not made ahead: the paste goes on.
        done_ = true;
        return false;
    }
}

bool PasteDrawnAhead::drawRow(std::string_view soFar)
{
    if (done_ || top_ >= bottom_) {
        done_ = true;
        return false;
    }
    if (rowStart_ == 0 && soFar.starts_with(Utf8ByteOrderMark))
        rowStart_ = searched_ = Utf8ByteOrderMark.size();
    // The row's end, each byte looked at once however the text comes.
    const std::size_t limit = std::min(soFar.size(), rowStart_ + MostRowBytes);
    const void* end =
        searched_ < limit ? std::memchr(soFar.data() + searched_, '\n', limit - searched_) : nullptr;
    if (end == nullptr) {
        searched_ = std::max(searched_, limit);
        done_ = limit == rowStart_ + MostRowBytes;
        return false;
    }
    const auto rowEnd = static_cast<std::size_t>(static_cast<const char*>(end) - soFar.data());
    std::string_view row = soFar.substr(rowStart_, rowEnd - rowStart_);
    if (row.ends_with('\r'))
        row.remove_suffix(1);
    rowStart_ = searched_ = rowEnd + 1;

    if (!painter_) {
        // Letters are made wherever they are drawn; their pixels are not wanted, only as many as it
        // takes to draw.
        const qreal ratio = option_.widget != nullptr ? option_.widget->devicePixelRatioF() : 1;
        image_ = QImage(QSize(1, 1) * ratio, QImage::Format_RGB32);
        if (image_.isNull()) {
            done_ = true;
            return false;
        }
        image_.setDevicePixelRatio(ratio);
        painter_.emplace(&image_);
    }
    for (const QRect& column : columns_) {
        const std::size_t tab = std::min(row.find('\t'), row.size());
        option_.rect = column;
        cells_->paintAhead(&*painter_, option_, ShownText(row.substr(0, tab)));
        row.remove_prefix(std::min(row.size(), tab + 1));
    }
    top_ += rowHeight_;
    return true;
}
