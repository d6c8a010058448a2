#pragma once

#include "window/table/BookTableModel.h"
#include "window/table/UndoHistory.h"

// The table's changes as undo steps. Each keeps only the cells it changed, with the marks of the
// years among them, and shares their texts with the table: a step that is done keeps the texts from before
// it, one that is undone those after it, never both.

// A block of cells written, and the number of shown rows set, in one step: a paste, a clear, a cell
// edit, or Add row and Delete row (with no cells).
class CellsEdit final : public UndoStep {
public:
    struct Change {
        int row = 0;
        int column = 0;
        CellBlock before;   // what the block held; kept while the step is done
        CellBlock after;    // what it holds after; kept only while the step is undone
        int rowsBefore = 0; // shown data rows
        int rowsAfter = 0;
        // Rows the step adds start empty, whatever the store kept of them; `kept` holds those texts
        // (all columns) while the step is done, to give them back when it is undone.
        bool emptiesAddedRows = false;
        CellBlock kept;
        // The marks of the rows a step that shows fewer rows hides, while it is done; a row shown
        // again by a later step comes back unmarked, but undo gives them back.
        std::vector<std::uint8_t> hiddenMarks;
    };

    // `alreadyDone` when the table holds the change already, as after an edit typed into a cell;
    // `change.before` (and `kept`) must then be what the table held.
    CellsEdit(BookTableModel& model, Change change, const QString& name, bool alreadyDone = false);

    // What a step that empties the rows it adds must keep of them, before they are emptied.
    [[nodiscard]] static CellBlock KeptRows(const BookTableModel& model, int rowsBefore, int rowsAfter);
    // Empties the stored rows from rowsBefore to rowsAfter.
    static void EmptyRows(BookTableModel& model, int rowsBefore, int rowsAfter);

    void undo() override;
    void redo() override;
    [[nodiscard]] std::size_t bytes() const override;

private:
    BookTableModel& model_;
    Change change_;
    bool skipRedo_;
};

// Rows inserted or removed in the middle, moving the rows below.
class RowsEdit final : public UndoStep {
public:
    static std::unique_ptr<RowsEdit> insertion(BookTableModel& model, int row, int count);
    static std::unique_ptr<RowsEdit> removal(BookTableModel& model, int row, int count);

    void undo() override;
    void redo() override;
    [[nodiscard]] std::size_t bytes() const override;

private:
    RowsEdit(BookTableModel& model, bool inserts, int row, int count, const QString& name);
    void insert();
    void remove();

    BookTableModel& model_;
    bool inserts_;
    int row_;
    int count_;
    CellBlock removed_; // the removed rows' texts and marks, or the empty rows to insert
};

// The shown rows put in another order, as a sort puts them: the step keeps only the order, 4 bytes a
// row, and its undo puts every row back where it was, its mark with it.
class RowsOrderEdit final : public UndoStep {
public:
    // Row i of the new order is the row at order[i].
    RowsOrderEdit(BookTableModel& model, std::vector<std::uint32_t> order, const QString& name);

    void undo() override { model_.reorderDataRows(order_, true); }
    void redo() override { model_.reorderDataRows(order_, false); }
    [[nodiscard]] std::size_t bytes() const override
    {
        return sizeof(*this) + order_.capacity() * sizeof(std::uint32_t);
    }

private:
    BookTableModel& model_;
    std::vector<std::uint32_t> order_;
};

// Cells written at scattered places in one step, as a replace of every match writes them: it keeps the
// places, and their texts with the marks of the years among them from before while it is done, those
// after while it is undone.
class ScatteredCellsEdit final : public UndoStep {
public:
    // `after` holds one text a place, in one column; the places in row order.
    ScatteredCellsEdit(BookTableModel& model, std::vector<CellPlace> places, CellBlock after,
                       const QString& name);

    void undo() override;
    void redo() override;
    [[nodiscard]] std::size_t bytes() const override;

private:
    BookTableModel& model_;
    std::vector<CellPlace> places_;
    CellBlock before_;
    CellBlock after_;
};
