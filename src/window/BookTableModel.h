#pragma once

#include <QAbstractTableModel>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A rectangle of cell texts, row by row.
struct CellBlock {
    int columns = 0;
    std::vector<std::string> texts; // rows() * columns of them

    [[nodiscard]] int rows() const { return columns == 0 ? 0 : static_cast<int>(texts.size()) / columns; }
    [[nodiscard]] const std::string& at(int row, int column) const
    {
        return texts[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                     static_cast<std::size_t>(column)];
    }
};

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

    explicit BookTableModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // While locked, nothing changes the cells: edits are refused.
    void setLocked(bool locked) { locked_ = locked; }
    [[nodiscard]] bool isLocked() const { return locked_; }

    // Shows `rows` data rows; the cells of rows shown before keep their texts.
    void setDataRowCount(int rows);
    // The text of a shown cell, valid until the table changes; empty for any other position.
    [[nodiscard]] std::string_view cellText(int column, int dataRow) const;
    // The texts the store holds for a block, shown or not; empty where nothing was ever written.
    [[nodiscard]] CellBlock cells(int dataRow, int column, int rows, int columns) const;
    // Writes a block with its top left cell at (dataRow, column), shown or not, in one change; columns
    // past the last are left out.
    void setCells(int dataRow, int column, const CellBlock& block);
    // Inserts whole rows at `dataRow`, moving every stored row below down; `rows` has four columns.
    void insertDataRows(int dataRow, const CellBlock& rows);
    // Removes shown rows, moving every stored row below up; returns their texts.
    CellBlock removeDataRows(int dataRow, int count);

    // The message a year cell was rejected with, shown as a mark on it until the cell changes.
    void markYear(int dataRow, std::string_view message);
    void clearMarks();
    [[nodiscard]] QString yearMark(int dataRow) const;

private:
    // The four texts of a row end to end in one allocation, so that a table of many short texts
    // takes little more memory than the texts themselves.
    class Row {
    public:
        [[nodiscard]] std::string_view text(int column) const;
        void setTexts(const std::array<std::string_view, ColumnCount>& texts);
        void setText(int column, std::string_view text);

    private:
        std::unique_ptr<char[]> bytes_;
        std::array<std::size_t, ColumnCount> ends_{}; // where each column's text ends in bytes_
    };

    void changed(int firstRow, int firstColumn, int lastRow, int lastColumn);

    std::vector<Row> rows_;           // every row ever shown; never shrinks but by removing rows
    std::vector<std::uint8_t> marks_; // per shown row: 0, or 1 + the index of its year's message
    int dataRows_ = 0;
    bool locked_ = false;
};
