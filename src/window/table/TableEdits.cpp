#include "window/table/TableEdits.h"

CellsEdit::CellsEdit(BookTableModel& model, Change change, const QString& name, bool alreadyDone)
    : QUndoCommand(name), model_(model), change_(std::move(change)), skipRedo_(alreadyDone)
{
    change_.before.compact();
    if (alreadyDone)
        change_.after = {};
}

void CellsEdit::undo()
{
    // What the step wrote is what the table holds now.
    change_.after = model_.cells(change_.row, change_.column, change_.before.rows, change_.before.columns);
    model_.setCells(change_.row, change_.column, change_.before);
    model_.setDataRowCount(change_.rowsBefore);
}

void CellsEdit::redo()
{
    if (!skipRedo_) {
        model_.setDataRowCount(change_.rowsAfter);
        model_.setCells(change_.row, change_.column, change_.after);
    }
    skipRedo_ = false;
    change_.after = {};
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
    if (inserts)
        removed_ = {BookTableModel::ColumnCount, count, {}};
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
    removed_ = model_.removeDataRows(row_, count_);
}
