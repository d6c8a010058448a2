#include "window/table/BookTableModel.h"

#include "catalogue/Books.h"
#include "catalogue/SideBySide.h"
#include "window/Marks.h"
#include "window/text/ShownText.h"
#include "window/text/Utf8.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

namespace {

const std::array<QString, BookTableModel::ColumnCount> ColumnTitles{
    QStringLiteral("Название"), QStringLiteral("Автор"), QStringLiteral("Год издания"),
    QStringLiteral("Издательство")};

// The year messages a mark can carry; a mark is kept as 1 + its index.
constexpr std::array MarkMessages{catalogue::YearLengthMessage, catalogue::YearNumberMessage};

// From how many rows a new order is gathered by several threads: below it, waking them costs more than
// they save.
constexpr std::size_t ReorderedSideBySideFrom = 32'768;

// How many places ahead of the one written a row's texts are asked for (and the row itself twice as
// far): enough for the waits to overlap, few enough that what comes stays in the cache until used.
constexpr std::size_t RowsAhead = 8;

} // namespace

BookTableModel::BookTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent is a cell, and cells have no children in a flat table. The count is dataRows_ and
// not the size of the store, which may hold more rows below the bottom.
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
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const bool marked = index.column() == YearColumn && marks_[static_cast<std::size_t>(row)] != 0;
    switch (role) {
    case Qt::DisplayRole:
        return ShownText(cellText(row, index.column()));
    case Qt::EditRole:
        return FromUtf8(cellText(row, index.column()));
    case Qt::BackgroundRole:
        return marked ? QVariant(MarkColor()) : QVariant();
    case Qt::AccessibleTextRole:
        return spokenNames_ ? QVariant(spokenNames_(index)) : QVariant();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return marked ? QVariant(yearMark(row)) : QVariant();
    default:
        return {};
    }
}

QVariant BookTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return ColumnTitles[static_cast<std::size_t>(section)];
    // Row numbers come from the base class, which counts from 1, in step with the row number that
    // spokenName gives.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags BookTableModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Locking takes away only editing; the cells can still be selected and read.
    return locked_ ? flags : flags | Qt::ItemIsEditable;
}

bool BookTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (locked_ || !checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole)
        return false;
    const QString typed = value.toString();
    if (typed.size() > MaxCellCharacters)
        return false;
    const std::string text = ToUtf8(typed);
    if (cellText(index.row(), index.column()) != text)
        setCells(index.row(), index.column(), {1, 1, {catalogue::Text(text)}, {}});
    return true;
}

void BookTableModel::setDataRowCount(int rows)
{
    if (locked_)
        return;
    // A negative count empties the table. The begin and end calls of Qt must enclose the change of
    // dataRows_, or views and selections lose track of the rows.
    rows = std::max(rows, 0);
    if (rows > dataRows_) {
        beginInsertRows({}, dataRows_, rows - 1);
        // The store grows before dataRows_ does, so no row is reported that has no entry. It may
        // already be long enough, and then the texts kept there come back into view.
        growStore(static_cast<std::size_t>(rows));
        dataRows_ = rows;
        marks_.resize(static_cast<std::size_t>(rows));
        endInsertRows();
    } else if (rows < dataRows_) {
        beginRemoveRows({}, rows, dataRows_ - 1);
        // rows_ is left alone, so the texts dropped from view still count in storedBytes_.
        dataRows_ = rows;
        // A row kept in the store comes back unmarked.
        marks_.resize(static_cast<std::size_t>(rows));
        endRemoveRows();
    }
}

catalogue::Text BookTableModel::cell(int dataRow, int column) const
{
    if (dataRow < 0 || dataRow >= dataRows_ || column < 0 || column >= ColumnCount)
        return {};
    return rows_[static_cast<std::size_t>(dataRow)].cell(column);
}

catalogue::Text BookTableModel::readRow(int dataRow, catalogue::Text& title, catalogue::Text& author,
                                        catalogue::Text& publisher) const
{
    if (dataRow < 0 || dataRow >= dataRows_) {
        title = author = publisher = {};
        return {};
    }
    // A text that holds its cell already is left alone, which costs no count and no write.
    const Row& row = rows_[static_cast<std::size_t>(dataRow)];
    row.read(title, 0);
    row.read(author, 1);
    row.read(publisher, 3);
    return row.cell(YearColumn);
}

// Like the other readRow, but the three texts are changed only through `copies`. The year comes
// back as a view into the row's bytes, so it must be used before that row is written again.
std::string_view BookTableModel::readRow(int dataRow, catalogue::Text& title, catalogue::Text& author,
                                         catalogue::Text& publisher,
                                         catalogue::Text::OffThreadCopies& copies) const
{
    if (dataRow < 0 || dataRow >= dataRows_) {
        for (catalogue::Text* text : {&title, &author, &publisher})
            copies.assign(*text, {}, 0, 0);
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(dataRow)];
    row.read(title, 0, copies);
    row.read(author, 1, copies);
    row.read(publisher, 3, copies);
    return row.text(YearColumn);
}

std::string_view BookTableModel::cellText(int dataRow, int column) const
{
    if (dataRow < 0 || dataRow >= dataRows_ || column < 0 || column >= ColumnCount)
        return {};
    return rows_[static_cast<std::size_t>(dataRow)].text(column);
}

// Copies a block that may reach outside the table on any side; what lies outside reads as empty.
// Texts are taken from the whole store, kept rows below the bottom included, because setCells can
// overwrite those too and the block must be able to bring them back.
CellBlock BookTableModel::cells(int dataRow, int column, int rows, int columns) const
{
    CellBlock block{columns, rows, {}, {}};
    if (column <= YearColumn && YearColumn < column + columns) {
        // Marks exist only for data rows, so the range is clipped and then shifted into the block.
        // With dataRow -1, 3 rows and a table of 10, first is 0 and last is 2, and the two marks
        // land at 1 and 2 of the block, leaving 0 for the row above.
        const int first = std::max(dataRow, 0);
        const int last = std::min(dataRow + rows, dataRows_);
        if (first < last && std::any_of(marks_.begin() + first, marks_.begin() + last,
                                        [](std::uint8_t mark) { return mark != 0; })) {
            block.marks.assign(static_cast<std::size_t>(rows), 0);
            std::copy(marks_.begin() + first, marks_.begin() + last, block.marks.begin() + (first - dataRow));
        }
    }
    // Rows the store never held, as past the bottom before a paste, need no texts at all.
    bool anyText = false;
    for (int row = std::max(dataRow, 0);
         !anyText && row < dataRow + rows && static_cast<std::size_t>(row) < rows_.size(); ++row)
        for (int c = std::max(column, 0); !anyText && c < std::min(column + columns, ColumnCount); ++c)
            anyText = !rows_[static_cast<std::size_t>(row)].text(c).empty();
    if (!anyText)
        return block;
    block.texts.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (int row = dataRow; row < dataRow + rows; ++row)
        for (int c = column; c < column + columns; ++c)
            block.texts.push_back(row >= 0 && static_cast<std::size_t>(row) < rows_.size() && c >= 0 &&
                                          c < ColumnCount
                                      ? rows_[static_cast<std::size_t>(row)].cell(c)
                                      : catalogue::Text());
    block.compact();
    return block;
}

void BookTableModel::setCells(int dataRow, int column, const CellBlock& block)
{
    if (locked_ || dataRow < 0 || column < 0 || column >= ColumnCount || block.rows == 0)
        return;
    const int columns = std::min(block.columns, ColumnCount - column);
    const int lastRow = dataRow + block.rows - 1;
    growStore(static_cast<std::size_t>(lastRow) + 1);
    for (int r = 0; r < block.rows; ++r) {
        // Each text taken once: a pasted row's cells share one count, and each copy is a step on it.
        Row& row = rows_[static_cast<std::size_t>(dataRow + r)];
        std::array<catalogue::Text, ColumnCount> texts;
        for (int c = 0; c < ColumnCount; ++c)
            texts[static_cast<std::size_t>(c)] =
                c >= column && c < column + columns ? block.at(r, c - column) : row.cell(c);
        store(row, texts);
        if (column <= YearColumn && YearColumn < column + columns && dataRow + r < dataRows_)
            marks_[static_cast<std::size_t>(dataRow + r)] = block.markAt(r);
    }
    changed(dataRow, column, lastRow, column + columns - 1);
}

void BookTableModel::setCells(const std::vector<CellPlace>& places, const CellBlock& block)
{
    if (locked_ || places.empty())
        return;
    growStore(static_cast<std::size_t>(places.back().row) + 1);
    int firstColumn = ColumnCount;
    int lastColumn = -1;
    for (std::size_t i = 0; i < places.size();) {
        // The rows may lie far apart, as a replace's do.
        if (i + 2 * RowsAhead < places.size())
            prefetchRow(places[i + 2 * RowsAhead].row);
        if (i + RowsAhead < places.size())
            prefetchRowTexts(places[i + RowsAhead].row);
        // The places of one row are written together, as one new text of the row.
        const int row = places[i].row;
        Row& stored = rows_[static_cast<std::size_t>(row)];
        std::array<catalogue::Text, ColumnCount> texts;
        std::array<bool, ColumnCount> written{};
        for (; i < places.size() && places[i].row == row; ++i) {
            const int column = places[i].column;
            texts[static_cast<std::size_t>(column)] = block.at(static_cast<int>(i), 0);
            written[static_cast<std::size_t>(column)] = true;
            if (column == YearColumn && row < dataRows_)
                marks_[static_cast<std::size_t>(row)] = block.markAt(static_cast<int>(i));
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
        for (int c = 0; c < ColumnCount; ++c)
            if (!written[static_cast<std::size_t>(c)])
                texts[static_cast<std::size_t>(c)] = stored.cell(c);
        store(stored, texts);
    }
    changed(places.front().row, firstColumn, places.back().row, lastColumn);
}

CellBlock BookTableModel::cells(const std::vector<CellPlace>& places) const
{
    CellBlock block{1, static_cast<int>(places.size()), {}, {}};
    block.texts.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i + 2 * RowsAhead < places.size())
            prefetchRow(places[i + 2 * RowsAhead].row);
        const CellPlace place = places[i];
        block.texts.push_back(static_cast<std::size_t>(place.row) < rows_.size()
                                  ? rows_[static_cast<std::size_t>(place.row)].cell(place.column)
                                  : catalogue::Text());
        const std::uint8_t mark = place.column == YearColumn && place.row < dataRows_
                                      ? marks_[static_cast<std::size_t>(place.row)]
                                      : std::uint8_t{0};
        if (mark != 0) {
            block.marks.resize(places.size());
            block.marks[i] = mark;
        }
    }
    block.compact();
    return block;
}

void BookTableModel::reorderDataRows(const std::vector<std::uint32_t>& order, bool undo)
{
    const auto rows = static_cast<std::size_t>(dataRows_);
    if (locked_ || order.size() != rows)
        return;
    // Room for the rows in their new order, taken before anything changes. Each row is moved into it
    // once and back once, in turn: the store keeps its memory, a move changes no text's count, and
    // the room is written only by the rows moved into it.
    const auto room = std::make_unique_for_overwrite<std::byte[]>(rows * sizeof(Row));
    auto* const moved = reinterpret_cast<Row*>(room.get());
    std::vector<std::uint8_t> marks(rows);
    emit rowsAboutToBeReordered();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Undo sends each row to its place in the order, reading the store in turn; redo takes each place's
    // row from where it lies. In parts side by side: the places lie far apart, and memory answers
    // several threads waiting for them far sooner than one. Each part writes rows and marks of its own.
    const std::size_t parts = rows < ReorderedSideBySideFrom ? 1 : catalogue::SideBySideThreads();
    const auto inParts = [&](const auto& move) {
        catalogue::ForEachPart(parts, [&](std::size_t part) {
            const std::size_t end = rows * (part + 1) / parts;
            for (std::size_t i = rows * part / parts; i < end; ++i)
                move(i);
        });
    };
    if (undo)
        inParts([&](std::size_t i) {
            new (moved + order[i]) Row(std::move(rows_[i]));
            marks[order[i]] = marks_[i];
        });
    else
        inParts([&](std::size_t i) {
            new (moved + i) Row(std::move(rows_[order[i]]));
            marks[i] = marks_[order[i]];
        });
    inParts([&](std::size_t i) {
        rows_[i] = std::move(moved[i]);
        moved[i].~Row();
    });
    marks_.swap(marks);
    // Views that follow rows follow them to their new places: row r goes to order[r] when undone, and to
    // the place that takes it from r when done.
    const QModelIndexList followed = persistentIndexList();
    std::vector<std::uint32_t> inverse;
    if (!undo && !followed.isEmpty()) {
        inverse.resize(rows);
        for (std::size_t i = 0; i < rows; ++i)
            inverse[order[i]] = static_cast<std::uint32_t>(i);
    }
    const std::vector<std::uint32_t>& placeOf = undo ? order : inverse;
    QModelIndexList placed;
    placed.reserve(followed.size());
    for (const QModelIndex& index : followed) {
        const auto from = static_cast<std::size_t>(index.row());
        placed.append(index.isValid() && from < rows
                          ? createIndex(static_cast<int>(placeOf[from]), index.column())
                          : index);
    }
    changePersistentIndexList(followed, placed);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Takes a block of full width, as removeDataRows returns it, and puts its marks back too.
// `dataRow` may equal dataRows_, which appends.
void BookTableModel::insertDataRows(int dataRow, const CellBlock& rows)
{
    const int count = rows.rows;
    if (locked_ || count == 0 || dataRow < 0 || dataRow > dataRows_)
        return;
    beginInsertRows({}, dataRow, dataRow + count - 1);
    // The rows are built aside and moved in together, so the rows below shift once and not once
    // per row. store adds their bytes to storedBytes_ as it fills them.
    std::vector<Row> inserted(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r)
        store(inserted[static_cast<std::size_t>(r)],
              {rows.at(r, 0), rows.at(r, 1), rows.at(r, 2), rows.at(r, 3)});
    // Rows kept below the bottom shift down as well, and stay below it because dataRows_ grows by
    // the same count.
    rows_.insert(rows_.begin() + dataRow, std::make_move_iterator(inserted.begin()),
                 std::make_move_iterator(inserted.end()));
    marks_.insert(marks_.begin() + dataRow, static_cast<std::size_t>(count), 0);
    for (int r = 0; r < count; ++r)
        marks_[static_cast<std::size_t>(dataRow + r)] = rows.markAt(r);
    dataRows_ += count;
    endInsertRows();
}

CellBlock BookTableModel::removeDataRows(int dataRow, int count)
{
    // Cut to the rows that exist: removing 5 from row 8 of 10 removes 2. When nothing can be
    // removed, the block returned has 0 rows, which insertDataRows ignores.
    count = std::min(count, dataRows_ - dataRow);
    if (locked_ || count <= 0 || dataRow < 0)
        return {ColumnCount, 0, {}, {}};
    // Must be read before the erase, which destroys the texts and marks it copies.
    CellBlock removed = cells(dataRow, 0, count, ColumnCount);
    beginRemoveRows({}, dataRow, dataRow + count - 1);
    for (auto row = rows_.begin() + dataRow; row != rows_.begin() + dataRow + count; ++row)
        storedBytes_ -= row->size();
    rows_.erase(rows_.begin() + dataRow, rows_.begin() + dataRow + count);
    marks_.erase(marks_.begin() + dataRow, marks_.begin() + dataRow + count);
    dataRows_ -= count;
    endRemoveRows();
    return removed;
}

// Turns a message into its mark: 1 for the first in MarkMessages, 2 for the second, and 0, which
// means unmarked, for a message not listed.
std::uint8_t BookTableModel::YearMarkOf(std::string_view message)
{
    const auto* found = std::find(MarkMessages.begin(), MarkMessages.end(), message);
    return found == MarkMessages.end() ? std::uint8_t{0}
                                       : static_cast<std::uint8_t>(1 + (found - MarkMessages.begin()));
}

// An unknown message leaves the row's present mark as it is. locked_ is not consulted here or in
// clearMarks, so marks can change while edits are refused.
void BookTableModel::markYear(int dataRow, std::string_view message)
{
    const std::uint8_t mark = YearMarkOf(message);
    if (dataRow < 0 || dataRow >= dataRows_ || mark == 0)
        return;
    marks_[static_cast<std::size_t>(dataRow)] = mark;
    changed(dataRow, YearColumn, dataRow, YearColumn);
}

void BookTableModel::clearMarks()
{
    const auto first =
        std::find_if(marks_.begin(), marks_.end(), [](std::uint8_t mark) { return mark != 0; });
    if (first == marks_.end())
        return;
    // Searching from both ends lets one signal cover every mark cleared. For marks 0, 1, 0, 2, 0
    // the first is at 1; from the back, rend minus `last` is 4, and less 1 gives row 3.
    const auto last =
        std::find_if(marks_.rbegin(), marks_.rend(), [](std::uint8_t mark) { return mark != 0; });
    std::fill(marks_.begin(), marks_.end(), 0);
    changed(static_cast<int>(first - marks_.begin()), YearColumn, static_cast<int>(marks_.rend() - last) - 1,
            YearColumn);
}

int BookTableModel::markedYearFrom(int row, bool forward) const
{
    for (int step = 1; step <= dataRows_; ++step) {
        const int at = ((forward ? row + step : row - step) % dataRows_ + dataRows_) % dataRows_;
        if (marks_[static_cast<std::size_t>(at)] != 0)
            return at;
    }
    return -1;
}

QString BookTableModel::yearMark(int dataRow) const
{
    if (dataRow < 0 || dataRow >= dataRows_ || marks_[static_cast<std::size_t>(dataRow)] == 0)
        return {};
    // Undoes the 1 that YearMarkOf adds; the check for 0 above keeps the index from wrapping
    // round.
    return FromUtf8(MarkMessages[marks_[static_cast<std::size_t>(dataRow)] - 1U]);
}

// Only ever lengthens the store. With a capacity of 800, asking for 801 rows reserves 900, while
// asking for 2000 reserves just 2000.
void BookTableModel::growStore(std::size_t rows)
{
    if (rows <= rows_.size())
        return;
    // Growing by an eighth at a time, not by doubling: a table of a million rows pasted in parts then
    // wastes little, and a row added at a time still costs a constant on average.
    if (rows > rows_.capacity())
        rows_.reserve(std::max(rows, rows_.capacity() + rows_.capacity() / 8));
    rows_.resize(rows);
}

void BookTableModel::changed(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    // Rows written below the bottom are unknown to the view, so they are cut off, and a change
    // wholly below it sends nothing.
    lastRow = std::min(lastRow, dataRows_ - 1);
    if (firstRow <= lastRow && firstColumn <= lastColumn)
        emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
}

// Replaces a row's cells and keeps storedBytes_ equal to the sum of the row sizes. Code that sets
// a Row directly must do the same sum, as setSeparatedRows does.
void BookTableModel::store(Row& row, const std::array<catalogue::Text, ColumnCount>& texts)
{
    storedBytes_ -= row.size();
    row.setTexts(texts);
    storedBytes_ += row.size();
}

// Packs four cells into one text, sharing the bytes they already lie in where possible and copying
// them otherwise.
void BookTableModel::Row::setTexts(const std::array<catalogue::Text, ColumnCount>& texts)
{
    std::size_t size = 0;
    const catalogue::Text* first = nullptr;
    for (const catalogue::Text& text : texts) {
        size += text.size();
        if (first == nullptr && !text.empty())
            first = &text;
    }
    // Texts that lie end to end already, as a pasted row's cells do in the paste's one text, are kept
    // where they are; so are those one byte apart from the first column on, as in the clipboard's.
    const auto lieInOne = [&](const catalogue::Text& whole, std::size_t gap) {
        bool lie = whole.size() == size + gap * (ColumnCount - 1);
        for (std::size_t c = 0, at = 0; lie && c < texts.size(); at += texts[c].size() + gap, ++c)
            lie = whole.holds(texts[c], at);
        return lie;
    };
    // Try the cells end to end first, starting from the first that is not empty, as empty ones
    // before it take no bytes.
    catalogue::Text whole = first == nullptr ? catalogue::Text() : first->extendedTo(size);
    std::uint32_t gap = 0;
    if (!lieInOne(whole, 0)) {
        // Then try them with one byte between. This needs a title that is not empty, since only
        // its start shows where the row begins. Three separators make cells of 1, 1, 4 and 1 bytes
        // span 10 and not 7.
        whole = texts[0].empty() ? catalogue::Text() : texts[0].extendedTo(size + ColumnCount - 1);
        gap = 1;
        if (whole.empty() || !lieInOne(whole, 1)) {
            gap = 0;
            whole = catalogue::Text::Make(size, [&](char* out) {
                for (const catalogue::Text& text : texts)
                    if (!text.empty())
                        out = std::copy(text.data(), text.data() + text.size(), out);
            });
        }
    }
    // Each end leaves out the separator after it: those cells get ends 1, 2 and 6 when packed, and
    // 1, 3 and 8 with a gap of 1. The last cell needs none, as it runs to the end of the text.
    std::size_t end = 0;
    for (std::size_t c = 0; c + 1 < texts.size(); ++c) {
        end += texts[c].size();
        ends_[c] = static_cast<std::uint32_t>(end);
        end += gap;
    }
    gap_ = gap;
    bytes_ = std::move(whole);
}
