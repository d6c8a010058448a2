#pragma once

#include "window/table/BookTableModel.h"

#include <QUndoCommand>

// The table's changes as undo steps. Each keeps only the cells it changed, and shares their texts
// with the table: a step that is done keeps the texts from before it, one that is undone those after.

// A block of cells written, and the number of shown rows set, in one step: a paste, a clear, a cell
// edit, or Add row and Delete row (with no cells).
class CellsEdit final : public QUndoCommand {
public:
    struct Change {
        int row = 0;
        int column = 0;
        CellBlock before;
        CellBlock after;    // kept only while the step is undone, or until it is first done
        int rowsBefore = 0; // shown data rows
        int rowsAfter = 0;
    };

    // `alreadyDone` when the table holds the change already, as after an edit typed into a cell.
    CellsEdit(BookTableModel& model, Change change, const QString& name, bool alreadyDone = false);

    void undo() override;
    void redo() override;

private:
    BookTableModel& model_;
    Change change_;
    bool skipRedo_;
};

// Rows inserted or removed in the middle, moving the rows below.
class RowsEdit final : public QUndoCommand {
public:
    static RowsEdit* insertion(BookTableModel& model, int row, int count);
    static RowsEdit* removal(BookTableModel& model, int row, int count);

    void undo() override;
    void redo() override;

private:
    RowsEdit(BookTableModel& model, bool inserts, int row, int count, const QString& name);
    void insert();
    void remove();

    BookTableModel& model_;
    bool inserts_;
    int row_;
    int count_;
    CellBlock removed_; // the removed rows' texts, or the empty rows to insert
};
