#include "window/clipboard/PastedText.h"

#include "window/clipboard/XSelection.h"
#include "window/text/TabularText.h"
#include "window/text/Utf8.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace {

catalogue::Text WithoutByteOrderMark(catalogue::Text text)
{
    if (text.view().starts_with(Utf8ByteOrderMark))
        return text.slice(Utf8ByteOrderMark.size(), text.size() - Utf8ByteOrderMark.size());
    return text;
}

// Qt's UTF-16 text in UTF-8, in a text of exactly its size; a lone surrogate is kept, as ToUtf8 keeps it.
catalogue::Text Utf8Of(const QString& text)
{
    const auto size = Utf8Size(text);
    if (!size) {
        const std::string kept = ToUtf8(text);
        return catalogue::Text(kept);
    }
    return catalogue::Text::Make(*size, [&](char* out) {
        QStringEncoder encoder(QStringEncoder::Utf8);
        encoder.appendToBuffer(out, text);
    });
}

} // namespace

std::optional<catalogue::Text> ClipboardText()
{
    // Another program's text straight from X, else what Qt offers as UTF-8, else Qt's own reading, in
    // which bytes that are not text become replacement characters. An owner that did not answer in
    // time is not asked again through Qt, which would wait as long again.
    OtherProgramsText other = ReadOtherProgramsClipboardAsUtf8();
    if (other.stalled)
        return std::nullopt;
    if (other.text && IsUtf8(other.text->view()))
        return WithoutByteOrderMark(std::move(*other.text));
    static const QString utf8Form = QStringLiteral("text/plain;charset=utf-8");
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    if (offered != nullptr && offered->hasFormat(utf8Form)) {
        const QByteArray data = offered->data(utf8Form);
        const std::string_view bytes(data.constData(), static_cast<std::size_t>(data.size()));
        if (IsUtf8(bytes))
            return WithoutByteOrderMark(catalogue::Text(bytes));
    }
    return Utf8Of(QGuiApplication::clipboard()->text());
}

PastedText::PastedText(const catalogue::Text& text, const Limits& limits)
{
    const std::string_view whole = text.view();
    const std::size_t columns = limits.columns;
    std::vector<catalogue::Text> cells; // `columns` a row while reading
    std::size_t width = 0;
    std::size_t kept = 0; // bytes of the cells kept
    bool tooLong = false;
    const std::size_t rows = ReadTabularText(
        whole, limits.maxRows, columns,
        [&](std::size_t row, std::size_t column, const TabularCell<char>& cell) {
            if (tooLong || row >= limits.rowRoom)
                return;
            cells.resize(row * columns + column); // the cells a shorter row lacks
            if (cell.quoted) {
                cells.emplace_back(cell.text());
            } else {
                cells.push_back(
                    text.slice(static_cast<std::size_t>(cell.raw.data() - whole.data()), cell.raw.size()));
            }
            const catalogue::Text& read = cells.back();
            // A character takes at least one byte: only a longer text needs counting.
            tooLong = read.size() > limits.cellLength && Utf16Length(read.view()) > limits.cellLength;
            kept += read.size();
            width = std::max(width, column + 1);
        });
    if (rows == 0)
        outcome_ = Outcome::Empty;
    else if (rows > limits.maxRows)
        outcome_ = Outcome::TooManyRows;
    else if (tooLong)
        outcome_ = Outcome::CellTooLong;
    else if (rows > limits.rowRoom)
        outcome_ = Outcome::PastTheTable;
    else
        outcome_ = Outcome::Read;
    if (outcome_ != Outcome::Read)
        return;

    cells.resize(rows * columns);
    // Only as many columns as the widest row.
    if (width < columns) {
        for (std::size_t row = 0; row < rows; ++row)
            for (std::size_t column = 0; column < width; ++column)
                cells[row * width + column] = std::move(cells[row * columns + column]);
        cells.resize(rows * width);
    }
    // Cells that keep less than half of the text they lie in are copied out, end to end, so that the
    // rest of it is freed.
    if (kept < text.size() / 2) {
        const catalogue::Text own = catalogue::Text::Make(kept, [&](char* out) {
            for (const catalogue::Text& cell : cells)
                out = std::copy(cell.data(), cell.data() + cell.size(), out);
        });
        for (std::size_t at = 0, offset = 0; at < cells.size(); offset += cells[at].size(), ++at)
            cells[at] = own.slice(offset, cells[at].size());
    }
    cells_ = {static_cast<int>(width), static_cast<int>(rows), std::move(cells), {}};
    cells_.compact();
}
