/*
 * Carries out the undo steps by trading contents with the table: before a step overwrites or
 * removes cells it reads them from the model, then writes the side it held and forgets it. Each
 * direction therefore prepares the other, and undo and redo of a step must alternate, starting
 * with redo. The model has to be in the state the step left it in, since what is read back is
 * taken to be the step's own result.
 */
#include "window/table/TableEdits.h"

#include <algorithm>

CellsEdit::CellsEdit(BookTableModel& model, Change change, const QString& name, bool alreadyDone)
    : UndoStep(name), model_(model), change_(std::move(change)), skipRedo_(alreadyDone)
{
    for (CellBlock* block : {&change_.before, &change_.kept}) {
        block->compact();
        block->keepOnlyOwnTexts();
    }
    // The table holds these cells already, and undo reads them from there.
    if (alreadyDone)
        change_.after.forgetContents();
}

CellBlock CellsEdit::KeptRows(const BookTableModel& model, int rowsBefore, int rowsAfter)
{
    // A step that adds no rows gets an empty block: 10 rows before and 7 after would be -3, taken
    // as 0.
    return model.cells(rowsBefore, 0, std::max(rowsAfter - rowsBefore, 0), BookTableModel::ColumnCount);
}

void CellsEdit::EmptyRows(BookTableModel& model, int rowsBefore, int rowsAfter)
{
    // Rows the store never held are empty already.
    rowsAfter = std::min(rowsAfter, model.storedRowCount());
    // With 5 rows before, 9 after and 7 stored, only rows 5 and 6 are written.
    if (rowsAfter > rowsBefore)
        model.setCells(rowsBefore, 0, {BookTableModel::ColumnCount, rowsAfter - rowsBefore, {}, {}});
}

void CellsEdit::undo()
{
    // What the step wrote is what the table holds now.
    change_.after = model_.cells(change_.row, change_.column, change_.before.rows, change_.before.columns);
    change_.after.keepOnlyOwnTexts();
    model_.setCells(change_.row, change_.column, change_.before);
    if (change_.emptiesAddedRows && !change_.kept.texts.empty())
        model_.setCells(change_.rowsBefore, 0, change_.kept);
    // Set after the kept texts are back in the added rows, which this count hides again.
    model_.setDataRowCount(change_.rowsBefore);
    // Rows the step hid get back the marks they had.
    if (!change_.hiddenMarks.empty()) {
        // Read only now, when the old texts are back, so that writing the block again changes
        // nothing but the marks. With 10 rows before and 7 after, it covers rows 7 to 9.
        CellBlock years = model_.cells(change_.rowsAfter, BookTableModel::YearColumn,
                                       change_.rowsBefore - change_.rowsAfter, 1);
        years.marks = std::move(change_.hiddenMarks);
        model_.setCells(change_.rowsAfter, BookTableModel::YearColumn, years);
    }
    // Redo takes them again from the table.
    change_.before.forgetContents();
    change_.kept.forgetContents();
    // Swapping with a temporary gives up the capacity too, which bytes() counts.
    std::vector<std::uint8_t>().swap(change_.hiddenMarks);
}

void CellsEdit::redo()
{
    // A change the table already holds is not written by the first redo; every later one does the
    // full work.
    if (!skipRedo_) {
        if (change_.rowsAfter < change_.rowsBefore)
            change_.hiddenMarks = model_
                                      .cells(change_.rowsAfter, BookTableModel::YearColumn,
                                             change_.rowsBefore - change_.rowsAfter, 1)
                                      .marks;
        const int rows = change_.after.rows;
        const int columns = change_.after.columns;
        // Taken before the added rows are emptied, as the block may reach into them.
        change_.before = model_.cells(change_.row, change_.column, rows, columns);
        change_.before.keepOnlyOwnTexts();
        if (change_.emptiesAddedRows) {
            change_.kept = KeptRows(model_, change_.rowsBefore, change_.rowsAfter);
            change_.kept.keepOnlyOwnTexts();
            // Must come before the new cells are written, or it would wipe them: a block over rows
            // 8 to 12 of a table with 10 shown rows has rows 10 to 12 emptied across all columns,
            // then filled from `after`.
            EmptyRows(model_, change_.rowsBefore, change_.rowsAfter);
        }
        model_.setDataRowCount(change_.rowsAfter);
        model_.setCells(change_.row, change_.column, change_.after);
    }
    skipRedo_ = false;
    change_.after.forgetContents();
}

std::size_t CellsEdit::bytes() const
{
    // The result changes with each undo and redo, as the blocks are filled and forgotten in turn.
    return sizeof(*this) + change_.before.bytes() + change_.after.bytes() + change_.kept.bytes() +
           change_.hiddenMarks.capacity();
}

std::unique_ptr<RowsEdit> RowsEdit::insertion(BookTableModel& model, int row, int count)
{
    return std::unique_ptr<RowsEdit>(
        new RowsEdit(model, true, row, count, QStringLiteral("Вставить строку")));
}

std::unique_ptr<RowsEdit> RowsEdit::removal(BookTableModel& model, int row, int count)
{
    return std::unique_ptr<RowsEdit>(
        new RowsEdit(model, false, row, count, QStringLiteral("Удалить строки")));
}

RowsEdit::RowsEdit(BookTableModel& model, bool inserts, int row, int count, const QString& name)
    : UndoStep(name), model_(model), inserts_(inserts), row_(row), count_(count)
{
    // Empty rows for the first redo to insert; later ones put back whatever undo took out. A
    // removal has nothing here until its redo has run.
    if (inserts)
        removed_ = {BookTableModel::ColumnCount, count, {}, {}};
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

std::size_t RowsEdit::bytes() const
{
    return sizeof(*this) + removed_.bytes();
}

void RowsEdit::insert()
{
    model_.insertDataRows(row_, removed_);
    removed_.forgetContents();
}

void RowsEdit::remove()
{
    // The same row_ and count_ serve both directions: an insertion of 3 rows at 5 is undone by
    // removing rows 5 to 7.
    removed_ = model_.removeDataRows(row_, count_);
    removed_.keepOnlyOwnTexts();
}

RowsOrderEdit::RowsOrderEdit(BookTableModel& model, std::vector<std::uint32_t> order, const QString& name)
    : UndoStep(name), model_(model), order_(std::move(order))
{
}

ScatteredCellsEdit::ScatteredCellsEdit(BookTableModel& model, std::vector<CellPlace> places, CellBlock after,
                                       const QString& name)
    : UndoStep(name), model_(model), places_(std::move(places)), after_(std::move(after))
{
}

void ScatteredCellsEdit::undo()
{
    // Must be read before before_ is written over the same places, or the redo would have nothing
    // to restore.
    after_ = model_.cells(places_);
    after_.keepOnlyOwnTexts();
    model_.setCells(places_, before_);
    before_.forgetContents();
}

void ScatteredCellsEdit::redo()
{
    // places_ stays the same throughout, so the texts read here go back to the places they came
    // from.
    before_ = model_.cells(places_);
    before_.keepOnlyOwnTexts();
    model_.setCells(places_, after_);
    after_.forgetContents();
}

std::size_t ScatteredCellsEdit::bytes() const
{
    return sizeof(*this) + places_.capacity() * sizeof(CellPlace) + before_.bytes() + after_.bytes();
}
