#include "window/clipboard/PastedText.h"

#include "window/clipboard/XSelection.h"
#include "window/text/TabularText.h"
#include "window/text/Utf8.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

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

// What reading a text into cells has found so far; the next row starts at `next`.
struct PastedText::Ahead::Rows {
    explicit Rows(const Limits& limits) : limits(limits)
    {
        // Room for as many rows as may be written, taken once: only the pages written become memory.
        bounds.reserve(2 * limits.columns * std::min(limits.maxRows, limits.rowRoom));
    }

    // Reads the rows from `next` up to `end`, the text's end or just past a line break.
    void read(std::string_view whole, std::size_t end)
    {
        const std::size_t columns = limits.columns;
        const std::size_t first = rows;
        const std::size_t count =
            ReadTabularText(whole.substr(next, end - next), limits.maxRows - std::min(first, limits.maxRows),
                            columns, [&](std::size_t row, std::size_t column, const TabularCell<char>& cell) {
                                row += first;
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
                                          Utf16Length(cell.quoted ? std::string_view(cell.text())
                                                                  : cell.raw) > limits.cellLength;
                                kept += length;
                                width = std::max(width, column + 1);
                            });
        rows = first + count;
        next = end;
    }
    // Whether what is read settles the outcome, whatever comes after it.
    [[nodiscard]] bool settled() const { return tooLong || rows > limits.maxRows; }

    Limits limits;
    // Where each kept cell lies in the text, two offsets a cell, `columns` cells a row while reading;
    // a cell a shorter row lacks is empty.
    std::vector<std::uint32_t> bounds;
    std::vector<std::size_t> quoted; // the cells read in quotes, whose doubled quotes stand for one
    std::size_t width = 0;
    std::size_t kept = 0; // bytes of the cells kept
    bool tooLong = false;
    std::size_t rows = 0;
    std::size_t next = 0;
};

PastedText::Ahead::Ahead(const Limits& limits) : rows_(std::make_unique<Rows>(limits)) {}

PastedText::Ahead::~Ahead()
{
    stopped();
}

void PastedText::Ahead::started(const char* room)
{
    stopped();
    room_ = room;
    done_ = false;
    written_ = 0;
    try {
        helper_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to spare: the rows are read once the text is whole.
    }
}

void PastedText::Ahead::written(std::size_t size)
{
    {
        const std::lock_guard lock(mutex_);
        written_ = size;
    }
    moved_.notify_one();
}

void PastedText::Ahead::stopped()
{
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    moved_.notify_one();
    if (helper_.joinable())
        helper_.join();
}

void PastedText::Ahead::forget()
{
    stopped();
    rows_ = std::make_unique<Rows>(rows_->limits);
}

void PastedText::Ahead::run()
{
    Rows& rows = *rows_;
    std::size_t searched = 0; // where the search for the last line break goes on from
    std::unique_lock lock(mutex_);
    for (;;) {
        moved_.wait(lock, [&] { return done_ || written_ > searched; });
        if (done_)
            return;
        const std::string_view text(room_, written_);
        lock.unlock();
        // A byte order mark is not part of the text read; its first rows are read with the rest.
        if (rows.next == 0 && (text.size() < Utf8ByteOrderMark.size() || text.starts_with(Utf8ByteOrderMark)))
            return;
        // Each byte is searched once, the new ones from the end back.
        const std::size_t from = searched;
        const std::size_t lastBreak = text.substr(from).rfind('\n');
        searched = text.size();
        if (lastBreak != std::string_view::npos) {
            const std::size_t end = from + lastBreak + 1;
            if (std::memchr(text.data() + rows.next, '"', end - rows.next) != nullptr)
                return; // a quoted cell may go on past any line break: read with the rest
            rows.read(text, end);
            if (rows.settled())
                return;
        }
        lock.lock();
    }
}

std::optional<catalogue::Text> ClipboardText(PastedText::Ahead* ahead)
{
    // Another program's text straight from X, else what Qt offers as UTF-8, else Qt's own reading, in
    // which bytes that are not text become replacement characters. An owner that did not answer in
    // time is not asked again through Qt, which would wait as long again.
#ifdef BOOKLIST_NO_READ_AHEAD
    OtherProgramsText other = ReadOtherProgramsClipboardAsUtf8(nullptr); // switched off: read once whole
#else
    OtherProgramsText other = ReadOtherProgramsClipboardAsUtf8(ahead);
#endif
    if (other.stalled)
        return std::nullopt;
    const bool utf8 = other.text && IsUtf8(other.text->view());
    if (utf8 && !other.text->view().starts_with(Utf8ByteOrderMark))
        return std::move(*other.text);
    if (ahead != nullptr)
        ahead->forget(); // its rows are of another text, or of one with a mark before it
    if (utf8)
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

PastedText::PastedText(const catalogue::Text& text, const Limits& limits, Ahead* ahead)
{
    const std::string_view whole = text.view();
    const std::size_t columns = limits.columns;
    if (ahead != nullptr)
        ahead->stopped();
    Ahead::Rows read = ahead != nullptr ? std::move(*ahead->rows_) : Ahead::Rows(limits);
    if (!read.settled())
        read.read(whole, whole.size());
    std::vector<std::uint32_t>& bounds = read.bounds;
    std::vector<std::size_t>& quoted = read.quoted;
    const std::size_t rows = read.rows;
    const std::size_t width = read.width;
    const std::size_t kept = read.kept;
    if (rows == 0)
        outcome_ = Outcome::Empty;
    else if (rows > limits.maxRows)
        outcome_ = Outcome::TooManyRows;
    else if (read.tooLong)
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
