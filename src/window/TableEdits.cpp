/*
 * Undo commands for the book table: one swaps cell contents and the row count between two recorded
 * states, the other inserts or removes whole rows. Both hold a reference to the model, which must
 * outlive them.
 */
#include "TableEdits.h"

CellsEdit::CellsEdit(BookTableModel& model, Change change, const QString& name, bool alreadyDone)
    : QUndoCommand(name), model_(model), change_(std::move(change)), skipRedo_(alreadyDone)
{
}

void CellsEdit::undo()
{
    // The reverse of redo's order: cells are written while the rows the change added still exist,
    // then the count goes back.
    model_.setCells(change_.row, change_.column, change_.before);
    model_.setDataRowCount(change_.rowsBefore);
}

void CellsEdit::redo()
{
    // Pushing a command on a QUndoStack calls redo at once; a change already made in the model
    // must not be applied twice.
    if (skipRedo_) {
        skipRedo_ = false;
        return;
    }
    model_.setDataRowCount(change_.rowsAfter);
    model_.setCells(change_.row, change_.column, change_.after);
}

RowsEdit* RowsEdit::insertion(BookTableModel& model, int row, int count)
{
    return new RowsEdit(model, true, row, count, QStringLiteral("Вставить строку"));
}

RowsEdit* RowsEdit::removal(BookTableModel& model, int row, int count)
{
    return new RowsEdit(model, false, row, count, QStringLiteral("Удалить строки"));
}

RowsEdit::RowsEdit(BookTableModel& model, bool inserts, int row, int count, const QString& name)
    : QUndoCommand(name), model_(model), inserts_(inserts), row_(row), count_(count)
{
    // A new insertion has blank cells to put in: 2 rows take 2 * ColumnCount empty strings.
    if (inserts)
        removed_ = {BookTableModel::ColumnCount,
                    std::vector<std::string>(static_cast<std::size_t>(count) * BookTableModel::ColumnCount)};
}

void RowsEdit::undo()
{
    if (inserts_)
        remove();
    else
        insert();
}

void RowsEdit::redo()
{
    if (inserts_)
        insert();
    else
        remove();
}

void RowsEdit::insert()
{
    model_.insertDataRows(row_, removed_);
}

void RowsEdit::remove()
{
    // Kept for the next insert, so undoing a removal, or redoing an undone insertion, brings back
    // the text the rows held.
    removed_ = model_.removeDataRows(row_, count_);
}
