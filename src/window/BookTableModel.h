#pragma once

#include <QAbstractTableModel>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The book table's data rows, one book each: title, author, year, publisher. Cells are kept by
// position: a row dropped by lowering the row count keeps its texts, and they come back when the
// table grows over that row again. Texts are held in UTF-8, as the book logic reads them.
class BookTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int ColumnCount = 4;

    explicit BookTableModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Shows `rows` data rows; the cells of rows shown before keep their texts.
    void setDataRowCount(int rows);
    // The text of a shown cell, valid until the cell's row changes; empty for any other position.
    [[nodiscard]] std::string_view cellText(int column, int dataRow) const;
    // Writes a block of texts with its top left cell at (column, dataRow), in one change; texts that
    // fall beyond the last column or the last shown row are left out.
    void setCellTexts(int column, int dataRow, const std::vector<std::vector<std::string>>& texts);

private:
    // The four texts of a row end to end in one allocation, so that a table of many short texts
    // takes little more memory than the texts themselves.
    class Row {
    public:
        [[nodiscard]] std::string_view text(int column) const;
        void setText(int column, std::string_view text);

    private:
        std::unique_ptr<char[]> bytes_;
        std::array<std::uint32_t, ColumnCount> ends_{}; // where each column's text ends in bytes_
    };

    std::vector<Row> rows_; // every row ever shown; never shrinks
    int dataRows_ = 0;
};
