#include "window/table/PastedText.h"

#include "window/table/BookTableModel.h"
#include "window/table/XSelection.h"
#include "window/text/TabularText.h"
#include "window/text/Utf8.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {

constexpr auto CellLimit = static_cast<std::size_t>(BookTableModel::MaxCellCharacters);

// How many quotes a quoted cell's reading drops: the second of each pair.
template <class Char> std::size_t DroppedQuotes(const TabularCell<Char>& cell)
{
    return cell.quoted ? static_cast<std::size_t>(std::count(cell.raw.begin(), cell.raw.end(), Char('"'))) / 2
                       : 0;
}

// What a cell becomes in the table, for each kind of text read: its UTF-8 bytes, checked and counted,
// then written.
template <class Char> struct CellCodec;

// UTF-8 as offered: the bytes are kept as they are.
template <> struct CellCodec<char> {
    // The cell's bytes in the table; nothing when they are not UTF-8.
    std::optional<std::size_t> bytes(const TabularCell<char>& cell) const
    {
        if (!IsUtf8(cell.raw))
            return std::nullopt;
        return cell.raw.size() - DroppedQuotes(cell);
    }
    static bool tooLong(const TabularCell<char>& cell, std::size_t bytes)
    {
        // A character takes at least one byte: only a longer text needs counting.
        return bytes > CellLimit && Utf16Length(cell.raw) - (cell.raw.size() - bytes) > CellLimit;
    }
    static bool valid(const TabularCell<char>& cell) { return IsUtf8(cell.raw); }
    static char* write(const TabularCell<char>& cell, char* out)
    {
        if (!cell.quoted)
            return std::copy(cell.raw.begin(), cell.raw.end(), out);
        for (std::size_t i = 0; i < cell.raw.size(); ++i) {
            *out++ = cell.raw[i];
            i += cell.raw[i] == '"'; // the second quote of a pair
        }
        return out;
    }
};

// Qt's UTF-16: each kept cell converted once, with Qt's encoder unless it holds a lone surrogate.
template <> struct CellCodec<char16_t> {
    static QStringView view(std::u16string_view text)
    {
        return QStringView(text.data(), static_cast<qsizetype>(text.size()));
    }
    static std::optional<std::size_t> bytes(const TabularCell<char16_t>& cell)
    {
        // One, two or three bytes a unit, two units of a pair four bytes: no branch but for surrogates.
        std::size_t size = 0;
        bool surrogates = false;
        for (const char16_t unit : cell.raw) {
            size += 1 + static_cast<std::size_t>(unit >= 0x80) + static_cast<std::size_t>(unit >= 0x800);
            surrogates |= (unit & 0xF800) == 0xD800;
        }
        if (!surrogates)
            return size - DroppedQuotes(cell);
        if (const auto whole = Utf8Size(view(cell.raw)))
            return *whole - DroppedQuotes(cell);
        return ToUtf8(view(cell.text())).size();
    }
    static bool tooLong(const TabularCell<char16_t>& cell, std::size_t) { return cell.length() > CellLimit; }
    static bool valid(const TabularCell<char16_t>&) { return true; }
    char* write(const TabularCell<char16_t>& cell, char* out)
    {
        bool surrogates = false;
        for (const char16_t unit : cell.raw)
            surrogates |= (unit & 0xF800) == 0xD800;
        if (surrogates && !Utf8Size(view(cell.raw))) {
            const std::string kept = ToUtf8(view(cell.text()));
            return std::copy(kept.begin(), kept.end(), out);
        }
        if (!cell.quoted)
            return encoder.appendToBuffer(out, view(cell.raw));
        const std::u16string unquoted = cell.text();
        return encoder.appendToBuffer(out, view(unquoted));
    }
    QStringEncoder encoder{QStringEncoder::Utf8}; // whole texts only: it keeps no state between them
};

// Why a paste of `rows` rows writes nothing, or Read when it may be written.
PastedText::Outcome Refusal(std::size_t rows, std::size_t maxRows, bool cellTooLong, std::size_t rowRoom)
{
    if (rows == 0)
        return PastedText::Outcome::Empty;
    if (rows > maxRows)
        return PastedText::Outcome::TooManyRows;
    if (cellTooLong)
        return PastedText::Outcome::CellTooLong;
    if (rows > rowRoom)
        return PastedText::Outcome::PastTheTable;
    return PastedText::Outcome::Read;
}

} // namespace

template <class Char>
bool PastedText::readOnce(std::basic_string_view<Char> text, std::size_t maxRows, std::size_t columns,
                          std::size_t rowRoom)
{
    // One pass checks, counts and writes the cells into a text as large as they can be (UTF-8 as
    // offered takes no more bytes in the table than in the text, a UTF-16 unit at most three), and
    // whatever the pass refuses is dropped with it.
    CellCodec<Char> codec;
    const std::size_t capacity = text.size() * (sizeof(Char) == 1 ? 1 : 3);
    std::vector<std::uint32_t> ends; // `columns` a row while reading
    bool valid = true;
    bool tooLong = false;
    width_ = 0;
    catalogue::Text written = catalogue::Text::MakeAtMost(capacity, [&](char* out) {
        char* const start = out;
        rows_ = ReadTabularText(
            text, maxRows, columns, [&](std::size_t row, std::size_t column, const TabularCell<Char>& cell) {
                if (!valid || tooLong || row >= rowRoom)
                    return;
                const auto offset = static_cast<std::uint32_t>(out - start);
                ends.resize(row * columns + column, offset); // cells a shorter row lacks
                if (!CellCodec<Char>::valid(cell)) {
                    valid = false;
                    return;
                }
                out = codec.write(cell, out);
                tooLong = CellCodec<Char>::tooLong(cell, static_cast<std::size_t>(out - start) - offset);
                ends.push_back(static_cast<std::uint32_t>(out - start));
                width_ = std::max(width_, column + 1);
            });
        return static_cast<std::size_t>(out - start);
    });
    if (!valid)
        return false;
    outcome_ = Refusal(rows_, maxRows, tooLong, rowRoom);
    if (outcome_ != Outcome::Read)
        return true;
    ends.resize(rows_ * columns, static_cast<std::uint32_t>(written.size()));
    // Only as many columns as the widest row.
    if (width_ < columns) {
        for (std::size_t row = 0; row < rows_; ++row)
            for (std::size_t column = 0; column < width_; ++column)
                ends[row * width_ + column] = ends[row * columns + column];
        ends.resize(rows_ * width_);
    }
    ends_ = std::move(ends);
    // A text much shorter than it could have been (columns past the last, many separators) is copied
    // to its size rather than keep the rest unused.
    if (written.size() < capacity / 4)
        written = catalogue::Text(written.view());
    texts_ = {std::move(written)};
    rowsPerText_ = rows_;
    return true;
}

bool PastedText::adopt(const catalogue::Text& text, std::size_t maxRows, std::size_t columns,
                       std::size_t rowRoom)
{
    // Only rows pasted whole can be slices of the text: cells left of the paste are the table's own.
    if (columns != BookTableModel::ColumnCount || text.size() > MaxSharedBytes)
        return false;
    // A cell of at most CellLimit bytes has at most as many characters. The check of every byte is
    // stricter than that of the kept cells alone: what it refuses is left to the general reading.
    std::optional<PlainRows> plain =
        ReadPlainTabularText(text.view(), std::min(maxRows, rowRoom), columns, CellLimit, IsUtf8);
    if (!plain)
        return false;
    outcome_ = Outcome::Read;
    rows_ = plain->rows;
    width_ = plain->width;
    rowsPerText_ = rows_;
    const std::size_t stride = columns + 1;
    // Each row's bounds, whichever part of the text it was read in.
    const auto forEachRow = [&](auto&& take) {
        for (const std::vector<std::uint32_t>& part : plain->bounds)
            for (std::size_t at = 0; at < part.size(); at += stride)
                take(part.data() + at);
    };
    std::size_t kept = 0;
    forEachRow([&](const std::uint32_t* bounds) { kept += bounds[width_] - bounds[0] - (width_ - 1); });
    if (kept >= text.size() / 2) {
        separated_ = true;
        bounds_ = std::move(plain->bounds);
        texts_ = {text};
        return true;
    }
    // Mostly separators, or cells past the last column: the cells are copied end to end rather than
    // keep the rest.
    ends_.resize(rows_ * width_);
    texts_ = {catalogue::Text::Make(kept, [&](char* out) {
        char* const start = out;
        std::uint32_t* end = ends_.data();
        forEachRow([&](const std::uint32_t* bounds) {
            for (std::size_t column = 0; column < width_; ++column) {
                const std::uint32_t begin = column == 0 ? bounds[0] : bounds[column] + 1;
                if (bounds[column + 1] > begin)
                    out = std::copy(text.data() + begin, text.data() + bounds[column + 1], out);
                *end++ = static_cast<std::uint32_t>(out - start);
            }
        });
    })};
    return true;
}

PastedText::PastedText(std::size_t maxRows, std::size_t columns, std::size_t rowRoom)
{
    static const QString utf8Form = QStringLiteral("text/plain;charset=utf-8");
    // Another program's text straight from X, else what Qt offers as UTF-8.
    std::optional<catalogue::Text> bytes = ReadOtherProgramsClipboardAsUtf8();
    if (!bytes) {
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
        if (offered != nullptr && offered->hasFormat(utf8Form)) {
            const QByteArray data = offered->data(utf8Form);
            bytes =
                catalogue::Text(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        }
    }
    if (bytes) {
        catalogue::Text text = std::move(*bytes);
        // Qt's reading drops a byte order mark at the start.
        if (text.view().starts_with(Utf8ByteOrderMark))
            text = text.slice(Utf8ByteOrderMark.size(), text.size() - Utf8ByteOrderMark.size());
        if (adopt(text, maxRows, columns, rowRoom) || read(text.view(), maxRows, columns, rowRoom))
            return;
    }
    // Read as Qt reads it: bytes that are not text become replacement characters, and the program's
    // own copy keeps a lone surrogate.
    const QString text = QGuiApplication::clipboard()->text();
    read(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<std::size_t>(text.size())),
         maxRows, columns, rowRoom);
}

template <class Char>
bool PastedText::read(std::basic_string_view<Char> text, std::size_t maxRows, std::size_t columns,
                      std::size_t rowRoom)
{
    if (text.size() * (sizeof(Char) == 1 ? 1 : 3) <= MaxSharedBytes)
        return readOnce(text, maxRows, columns, rowRoom);
    CellCodec<Char> codec;
    // First how many rows and columns the text holds, up to the limits, whether every cell fits and how
    // many bytes they take, so that a paste too large writes nothing.
    std::size_t bytes = 0;
    bool tooLong = false;
    bool valid = true;
    width_ = 0;
    rows_ = ReadTabularText(text, maxRows, columns,
                            [&](std::size_t, std::size_t column, const TabularCell<Char>& cell) {
                                width_ = std::max(width_, column + 1);
                                const auto cellBytes = codec.bytes(cell);
                                valid = valid && cellBytes.has_value();
                                if (cellBytes) {
                                    bytes += *cellBytes;
                                    tooLong = tooLong || CellCodec<Char>::tooLong(cell, *cellBytes);
                                }
                            });
    if (!valid)
        return false;
    outcome_ = Refusal(rows_, maxRows, tooLong, rowRoom);
    if (outcome_ != Outcome::Read)
        return true;

    // Then the cells, end to end, and where each ends; rows shorter than the widest get empty cells.
    ends_.assign(rows_ * width_, 0);
    const auto forEachCell = [&](auto&& write) {
        std::size_t next = 0; // the next cell, row by row
        ReadTabularText(text, maxRows, columns,
                        [&](std::size_t row, std::size_t column, const TabularCell<Char>& cell) {
                            for (const std::size_t at = row * width_ + column; next < at; ++next)
                                write(next, nullptr);
                            write(next++, &cell);
                        });
        for (; next < ends_.size(); ++next)
            write(next, nullptr);
    };
    if (bytes <= MaxSharedBytes) {
        rowsPerText_ = rows_;
        texts_.push_back(catalogue::Text::Make(bytes, [&](char* out) {
            char* const start = out;
            forEachCell([&](std::size_t at, const TabularCell<Char>* cell) {
                if (cell != nullptr)
                    out = codec.write(*cell, out);
                ends_[at] = static_cast<std::uint32_t>(out - start);
            });
        }));
    } else {
        // A text of its own for each row: the row's cells gathered, then written.
        rowsPerText_ = 1;
        std::array<TabularCell<Char>, BookTableModel::ColumnCount> cells{};
        forEachCell([&](std::size_t at, const TabularCell<Char>* cell) {
            const std::size_t column = at % width_;
            cells[column] = cell != nullptr ? *cell : TabularCell<Char>{};
            if (column + 1 < width_)
                return;
            std::size_t size = 0;
            for (std::size_t c = 0; c < width_; ++c)
                size += codec.bytes(cells[c]).value_or(0);
            texts_.push_back(catalogue::Text::Make(size, [&](char* out) {
                char* const start = out;
                for (std::size_t c = 0; c < width_; ++c) {
                    out = codec.write(cells[c], out);
                    ends_[at - column + c] = static_cast<std::uint32_t>(out - start);
                }
            }));
        });
    }
    return true;
}
