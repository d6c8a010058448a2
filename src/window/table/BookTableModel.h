#pragma once

#include "catalogue/Text.h"
#include "window/table/CellBlock.h"

#include <QAbstractTableModel>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The book table's data rows, one book each: title, author, year, publisher. Cells are kept by
// position: a row dropped by lowering the row count keeps its texts, and they come back when the
// table grows over that row again. Texts are held in UTF-8, as the book logic reads them.
//
// Texts longer than a cell can show are kept whole; only a bounded beginning of them is drawn.
class BookTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int ColumnCount = 4;
    static constexpr int YearColumn = 2;
    // The most characters (UTF-16 code units, as the editor counts them) a cell holds, as spreadsheets
    // allow: enough for any book's texts, and small enough that editing a full cell stays quick.
    static constexpr int MaxCellCharacters = 32'767;
    // Says so, for the messages that refuse a longer text.
    static QString CellLimitMessage()
    {
        return QStringLiteral("В ячейке может быть не более 32 767 знаков.");
    }

    explicit BookTableModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Refuses a text longer than MaxCellCharacters.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // While locked, nothing changes the cells: edits are refused.
    void setLocked(bool locked) { locked_ = locked; }

    // Shows `rows` data rows; the cells of rows shown before keep their texts.
    void setDataRowCount(int rows);
    // The text of a shown cell; empty for any other position. The view is valid until the table changes.
    [[nodiscard]] catalogue::Text cell(int dataRow, int column) const;
    [[nodiscard]] std::string_view cellText(int dataRow, int column) const;
    // The texts of a shown row at once, as the book logic reads them: the title, author and publisher
    // written over the texts given (left as they are when they hold those already), the year returned.
    // Empty ones for any other row.
    catalogue::Text readRow(int dataRow, catalogue::Text& title, catalogue::Text& author,
                            catalogue::Text& publisher) const;
    // The same from any thread, while nothing changes the table: the texts copied through `copies`,
    // the year a view of its cell.
    std::string_view readRow(int dataRow, catalogue::Text& title, catalogue::Text& author,
                             catalogue::Text& publisher, catalogue::Text::OffThreadCopies& copies) const;
    // The texts the store holds for a block, shown or not; empty where nothing was ever written. With
    // them the marks of the shown years it covers.
    [[nodiscard]] CellBlock cells(int dataRow, int column, int rows, int columns) const;
    // Writes a block with its top left cell at (dataRow, column), shown or not, in one change; columns
    // past the last are left out. The shown years it covers get the block's marks (none if it has none).
    // The one way cells are written: a typed cell too comes here.
    void setCells(int dataRow, int column, const CellBlock& block);
    // The same for cells scattered over the table, in one change: text i of `block` (of one column) at
    // place i, the places in row order, a place at most once. A shown year among them gets its mark.
    void setCells(const std::vector<CellPlace>& places, const CellBlock& block);
    // What the store holds at scattered places, as a block of one column, with the marks of the shown
    // years among them.
    [[nodiscard]] CellBlock cells(const std::vector<CellPlace>& places) const;
    // Puts the shown rows in another order, each with its mark, as a sort does; the rows kept below stay.
    // Row i gets the row that was at order[i]; `undo` puts each row i back at order[i]. `order` holds
    // every shown row once.
    void reorderDataRows(const std::vector<std::uint32_t>& order, bool undo);
    // Inserts whole rows at `dataRow`, with their marks, moving every stored row below down; `rows` has
    // four columns.
    void insertDataRows(int dataRow, const CellBlock& rows);
    // Removes shown rows, moving every stored row below up; returns their texts and marks.
    CellBlock removeDataRows(int dataRow, int count);

    // Asks memory ahead for what reading a stored row needs: the row itself, then, once that is at
    // hand, its texts. Rows far apart are otherwise waited for one after another; asked for a few
    // rows ahead, the waits overlap.
    void prefetchRow(int dataRow) const
    {
        if (static_cast<std::size_t>(dataRow) < rows_.size())
            AskMemoryFor(&rows_[static_cast<std::size_t>(dataRow)]);
    }
    void prefetchRowTexts(int dataRow) const
    {
        if (static_cast<std::size_t>(dataRow) < rows_.size())
            rows_[static_cast<std::size_t>(dataRow)].prefetch();
    }

    // Rows the store holds, shown or not.
    [[nodiscard]] int storedRowCount() const { return static_cast<int>(rows_.size()); }
    // The bytes of every text the store holds, shown or not: what the table itself keeps.
    [[nodiscard]] std::size_t storedBytes() const { return storedBytes_; }

    // The message a year cell was rejected with, shown as a mark on it until the cell changes.
    void markYear(int dataRow, std::string_view message);
    // The mark a year rejected with `message` gets, as a block keeps it; 0 for no known message.
    [[nodiscard]] static std::uint8_t YearMarkOf(std::string_view message);
    void clearMarks();
    // The first shown row after `row` (before it, going back) whose year is marked, round the table;
    // -1 when none is.
    [[nodiscard]] int markedYearFrom(int row, bool forward) const;
    [[nodiscard]] QString yearMark(int dataRow) const;

    // What assistive technology calls a cell is the view's to say: the model hands the question on.
    void setSpokenNames(std::function<QString(const QModelIndex&)> names) { spokenNames_ = std::move(names); }

signals:
    // The shown rows are about to change their order: a view's selection of many rows is best dropped
    // before the model tells of the new layout, which would follow each of them.
    void rowsAboutToBeReordered();

private:
    // The compiler's prefetch is dropped as work without effect wherever the address it asks for is
    // worked out only for it, as a row's texts are; the instruction itself is kept.
    static void AskMemoryFor(const void* address)
    {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
        __builtin_prefetch(address);
#endif
    }

    // The four texts of a row end to end in one shared text, so that a table of many short texts
    // takes little more memory than the texts themselves, and a cell is a slice of it; or one
    // separator byte apart, as a pasted row's cells lie in the clipboard's text.
    class Row {
    public:
        [[nodiscard]] std::string_view text(int column) const
        {
            const std::size_t from = begin(column);
            return bytes_.view().substr(from, end(column) - from);
        }
        [[nodiscard]] catalogue::Text cell(int column) const
        {
            const std::size_t from = begin(column);
            return bytes_.slice(from, end(column) - from);
        }
        // Makes `text` this row's cell, left as it is when it is that cell already.
        void read(catalogue::Text& text, int column) const
        {
            const std::size_t from = begin(column);
            const std::size_t size = end(column) - from;
            if (!holdsCell(text, from, size)) {
                catalogue::Text cell = bytes_.slice(from, size);
                text.swap(cell);
            }
        }
        void read(catalogue::Text& text, int column, catalogue::Text::OffThreadCopies& copies) const
        {
            const std::size_t from = begin(column);
            const std::size_t size = end(column) - from;
            if (!holdsCell(text, from, size))
                copies.assign(text, bytes_, from, size);
        }
        // Takes the four texts; when they lie end to end, or one byte apart, in one text already, as
        // a pasted row's do in the clipboard's text, that text is kept as it is, and nothing is copied.
        void setTexts(const std::array<catalogue::Text, ColumnCount>& texts);
        // The bytes the row keeps.
        [[nodiscard]] std::size_t size() const { return bytes_.size(); }
        // Its first bytes and its last: a row of books' texts is a few cache lines at most.
        void prefetch() const
        {
            const std::string_view bytes = bytes_.view();
            if (bytes.empty())
                return;
            AskMemoryFor(bytes.data());
            AskMemoryFor(bytes.data() + std::min<std::size_t>(64, bytes.size() - 1));
            AskMemoryFor(bytes.data() + bytes.size() - 1);
        }

    private:
        [[nodiscard]] std::size_t begin(int column) const
        {
            return column == 0 ? 0 : ends_[static_cast<std::size_t>(column) - 1] + gap_;
        }
        [[nodiscard]] std::size_t end(int column) const
        {
            return column == ColumnCount - 1 ? bytes_.size() : ends_[static_cast<std::size_t>(column)];
        }
        // A text that lies where the cell's bytes do is that cell: the bytes it holds stay alive, so no
        // other text can lie there.
        [[nodiscard]] bool holdsCell(const catalogue::Text& text, std::size_t from, std::size_t size) const
        {
            return text.size() == size && (size == 0 || text.data() == bytes_.data() + from);
        }

        catalogue::Text bytes_;
        // Where each column's text but the last ends in bytes_ (the last ends with it), and the bytes
        // between one column's text and the next: 0 or 1.
        std::array<std::uint32_t, ColumnCount - 1> ends_{};
        std::uint32_t gap_ = 0;
    };
    static_assert(sizeof(Row) == 32, "a row costs its text and four offsets");

    // Makes the store hold at least `rows` rows; it never shrinks.
    void growStore(std::size_t rows);
    void changed(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // Gives a stored row new texts, keeping the count of stored bytes.
    void store(Row& row, const std::array<catalogue::Text, ColumnCount>& texts);

    // Every row ever shown; never shrinks but by removing rows.
    std::vector<Row> rows_;
    std::vector<std::uint8_t> marks_; // per shown row: 0, or 1 + the index of its year's message
    int dataRows_ = 0;
    std::size_t storedBytes_ = 0;
    bool locked_ = false;
    std::function<QString(const QModelIndex&)> spokenNames_;
};
