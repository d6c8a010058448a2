#pragma once

#include <QAbstractTableModel>

#include <array>
#include <string>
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
    [[nodiscard]] const std::string& cellText(int column, int dataRow) const;

private:
    using Row = std::array<std::string, ColumnCount>;
    std::vector<Row> cells_; // every row ever shown; never shrinks
    int dataRows_ = 0;
};
