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
    // Where each kept cell lies in the text, two offsets a cell, `columns` cells a row while reading;
    // a cell a shorter row lacks is empty.
    std::vector<std::uint32_t> bounds;
    // Room for as many rows as may be written, taken once: only the pages written become memory.
    bounds.reserve(2 * columns * std::min(limits.maxRows, limits.rowRoom));
    std::vector<std::size_t> quoted; // the cells read in quotes, whose doubled quotes stand for one
    std::size_t width = 0;
    std::size_t kept = 0; // bytes of the cells kept
    bool tooLong = false;
    const std::size_t rows = ReadTabularText(
        whole, limits.maxRows, columns,
        [&](std::size_t row, std::size_t column, const TabularCell<char>& cell) {
            if (tooLong || row >= limits.rowRoom)
                return;
            const std::size_t at = row * columns + column;
            bounds.resize(2 * at); // the cells a shorter row lacks
            const auto begin = static_cast<std::uint32_t>(cell.raw.data() - whole.data());
            bounds.push_back(begin);
            bounds.push_back(begin + static_cast<std::uint32_t>(cell.raw.size()));
            if (cell.quoted)
                quoted.push_back(at);
            // A character takes at least one byte: only a longer text needs counting.
            const std::size_t length = cell.length();
            tooLong = length > limits.cellLength &&
                      Utf16Length(cell.quoted ? std::string_view(cell.text()) : cell.raw) > limits.cellLength;
            kept += length;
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

    bounds.resize(2 * rows * columns);
    // Only as many columns as the widest row.
    if (width < columns) {
        for (std::size_t row = 0; row < rows; ++row)
            for (std::size_t column = 0; column < width; ++column)
                for (std::size_t end = 0; end < 2; ++end)
                    bounds[2 * (row * width + column) + end] = bounds[2 * (row * columns + column) + end];
        bounds.resize(2 * rows * width);
        for (std::size_t& cell : quoted)
            cell = cell / columns * width + cell % columns;
    }
    catalogue::Text shared = text;
    // Cells that keep less than half of the text they lie in are copied out, end to end, so that the rest
    // of it is freed; so are quoted cells, which become their text without the quotes.
    if (!quoted.empty() || kept < text.size() / 2) {
        std::size_t nextQuoted = 0;
        shared = catalogue::Text::Make(kept, [&](char* out) {
            char* const start = out;
            for (std::size_t cell = 0; 2 * cell < bounds.size(); ++cell) {
                const char* from = whole.data() + bounds[2 * cell];
                const char* to = whole.data() + bounds[2 * cell + 1];
                const bool unquote = nextQuoted < quoted.size() && quoted[nextQuoted] == cell;
                nextQuoted += unquote ? 1 : 0;
                bounds[2 * cell] = static_cast<std::uint32_t>(out - start);
                for (; from < to; ++from) {
                    *out++ = *from;
                    from += unquote && *from == '"' ? 1 : 0; // the second quote of a pair
                }
                bounds[2 * cell + 1] = static_cast<std::uint32_t>(out - start);
            }
        });
    }
    cells_.columns = static_cast<int>(width);
    cells_.rows = static_cast<int>(rows);
    cells_.shared = std::move(shared);
    cells_.bounds = std::move(bounds);
}
