#include "window/table/BookTable.h"

#include "window/table/BookTableModel.h"
#include "window/table/CellDelegate.h"
#include "window/table/PastedText.h"
#include "window/table/TableEdits.h"
#include "window/text/TabularText.h"
#include "window/text/Utf8.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>

#include <string>
#include <string_view>

namespace {

constexpr int RowHeight = 24;

// A count as the messages write it, its thousands apart: 10 000 000.
QString Grouped(long long count)
{
    QString digits = QString::number(count);
    for (auto at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

} // namespace

BookTable::BookTable(QWidget* parent)
    : QTableView(parent), model_(new BookTableModel(this)),
      undoStack_([this] { return model_->storedBytes(); })
{
    setModel(model_);
    // The header shows no selection, yet it asks the selection model about every selected row on each
    // repaint, which after a large paste costs more than painting: it gets a selection of its own that
    // stays empty.
    horizontalHeader()->setSelectionModel(new QItemSelectionModel(model_, this));
    auto* delegate = new CellDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &CellDelegate::editFinished, this, &BookTable::cellEdited);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setFixedHeight(RowHeight);
    // Columns start at the widths the window gives them and can be dragged wider or narrower.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(16);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("Книги"));
    setAccessibleDescription(
        QStringLiteral("Книги по одной в строке: название, автор, год издания, издательство"));

    undo_ = addCommand(QStringLiteral("Отменить"), {QKeySequence::Undo}, nullptr);
    connect(undo_, &QAction::triggered, &undoStack_, &UndoHistory::undo);
    redo_ = addCommand(QStringLiteral("Повторить"),
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                       nullptr);
    connect(redo_, &QAction::triggered, &undoStack_, &UndoHistory::redo);
    menu_.append(nullptr);
    addCommand(QStringLiteral("Вырезать"), {QKeySequence::Cut}, &BookTable::cut);
    addCommand(QStringLiteral("Копировать"), {QKeySequence::Copy}, &BookTable::copy);
    addCommand(QStringLiteral("Вставить"), {QKeySequence::Paste}, &BookTable::paste);
    addCommand(QStringLiteral("Очистить"), {QKeySequence(Qt::Key_Delete)}, &BookTable::clear);
    menu_.append(nullptr);
    addCommand(QStringLiteral("Вставить строку"),
               {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
               &BookTable::insertRow);
    addCommand(QStringLiteral("Удалить строки"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
               &BookTable::removeRows);
    connect(&undoStack_, &UndoHistory::canUndoChanged, this, &BookTable::updateActions);
    connect(&undoStack_, &UndoHistory::canRedoChanged, this, &BookTable::updateActions);
    updateActions();

    // Tab and Shift+Tab move between cells; with Ctrl they leave the table, also from an open editor.
    for (const bool forward : {true, false}) {
        auto* leaveAction = new QAction(this);
        leaveAction->setShortcuts(
            forward ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Tab)}
                    : QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                          QKeySequence(Qt::CTRL | Qt::Key_Backtab)});
        leaveAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(leaveAction, &QAction::triggered, this, [this, forward] { leave(forward); });
        addAction(leaveAction);
    }

    // The grid starts as its layout sets it: the header row and one empty data row.
    model_->setDataRowCount(1);
}

BookTable::~BookTable()
{
    // The stack empties itself as it goes, after the entries it would update.
    undoStack_.disconnect(this);
}

QAction* BookTable::addCommand(const QString& text, const QList<QKeySequence>& keys,
                               void (BookTable::*command)())
{
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    // Keys typed into an open cell editor stay with the editor.
    action->setShortcutContext(Qt::WidgetShortcut);
    if (command != nullptr)
        connect(action, &QAction::triggered, this, command);
    addAction(action);
    menu_.append(action);
    return action;
}

int BookTable::RowCount() const
{
    return model_->rowCount() + 1;
}

void BookTable::setRowCount(int rows)
{
    rows = std::max(rows, 1);
    if (frozen_ || rows == RowCount())
        return;
    if (rows > RowCount() && rows - 1 > rowLimit_) {
        tell(rowLimitMessage(QStringLiteral("Строка не добавлена.")));
        return;
    }
    const QString name =
        rows > RowCount() ? QStringLiteral("Добавить строку") : QStringLiteral("Удалить строку");
    CellsEdit::Change change;
    change.rowsBefore = model_->rowCount();
    change.rowsAfter = rows - 1;
    undoStack_.push(std::make_unique<CellsEdit>(*model_, std::move(change), name));
}

void BookTable::tell(const QString& message) const
{
    if (showMessage_)
        showMessage_(message);
}

QString BookTable::rowLimitMessage(const QString& consequence) const
{
    return QStringLiteral("В таблице может быть не более %1 строк. %2").arg(Grouped(rowLimit_), consequence);
}

void BookTable::setFrozen(bool frozen)
{
    frozen_ = frozen;
    model_->setLocked(frozen);
    updateActions();
}

void BookTable::updateActions()
{
    for (QAction* action : std::as_const(menu_))
        if (action != nullptr)
            action->setEnabled(!frozen_);
    undo_->setEnabled(!frozen_ && undoStack_.canUndo());
    redo_->setEnabled(!frozen_ && undoStack_.canRedo());
}

QRect BookTable::selectedBlock() const
{
    QRect block;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        block |= QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
    if (block.isEmpty() && currentIndex().isValid())
        block = QRect(currentIndex().column(), currentIndex().row(), 1, 1);
    return block;
}

void BookTable::copy()
{
    const QRect block = selectedBlock();
    if (block.isEmpty())
        return;
    CellRange cells;
    cells.reserve(static_cast<std::size_t>(block.height()));
    for (int row = block.top(); row <= block.bottom(); ++row) {
        auto& line = cells.emplace_back();
        for (int column = block.left(); column <= block.right(); ++column)
            line.emplace_back(model_->cellText(column, row));
    }
    QGuiApplication::clipboard()->setText(FromUtf8(WriteTabularText(cells)));
}

void BookTable::cut()
{
    if (frozen_)
        return;
    copy();
    clearCells(QStringLiteral("Вырезать"));
}

void BookTable::paste()
{
    if (frozen_)
        return;
    const QRect block = selectedBlock();
    const int firstRow = block.isEmpty() ? 0 : block.top();
    const int firstColumn = block.isEmpty() ? 0 : block.left();
    const PastedText pasted(MaxPastedRows,
                            static_cast<std::size_t>(BookTableModel::ColumnCount - firstColumn),
                            static_cast<std::size_t>(rowLimit_ - firstRow));
    switch (pasted.outcome()) {
    case PastedText::Outcome::Empty:
        return;
    case PastedText::Outcome::TooManyRows:
        tell(QStringLiteral("Вставить можно не более 100 000 строк за раз, а в буфере обмена их больше. "
                            "Ничего не вставлено."));
        return;
    case PastedText::Outcome::CellTooLong:
        tell(BookTableModel::CellLimitMessage() +
             QStringLiteral(" В буфере обмена есть ячейка длиннее. Ничего не вставлено."));
        return;
    case PastedText::Outcome::PastTheTable:
        tell(rowLimitMessage(QStringLiteral("Ничего не вставлено.")));
        return;
    case PastedText::Outcome::Read:
        break;
    }
    const int pastedRows = pasted.rows();
    const int pastedColumns = pasted.columns();

    CellsEdit::Change change;
    change.row = firstRow;
    change.column = firstColumn;
    change.before = model_->cells(firstRow, firstColumn, pastedRows, pastedColumns);
    change.after = {pastedColumns, pastedRows, {}};
    change.rowsBefore = model_->rowCount();
    change.rowsAfter = std::max(model_->rowCount(), firstRow + pastedRows);
    // Rows the paste adds hold only what it pastes: the texts the store kept of them stay with the step.
    change.emptiesAddedRows = true;
    change.kept = CellsEdit::KeptRows(*model_, change.rowsBefore, change.rowsAfter);
    CellsEdit::EmptyRows(*model_, change.rowsBefore, change.rowsAfter);
    model_->setDataRowCount(change.rowsAfter);
    const std::size_t step = pasted.rowsPerText();
    for (std::size_t text = 0; text < pasted.texts().size(); ++text) {
        const std::size_t first = text * step;
        const std::size_t count = std::min(step, static_cast<std::size_t>(pastedRows) - first);
        model_->setPastedRows(firstRow + static_cast<int>(first), firstColumn, pastedColumns,
                              pasted.texts()[text], pasted.ends(first, count));
    }
    model_->cellsWritten(firstRow, firstColumn, pastedRows, pastedColumns);

    undoStack_.push(
        std::make_unique<CellsEdit>(*model_, std::move(change), QStringLiteral("Вставить"), true));
    selectionModel()->select(
        QItemSelection(model_->index(firstRow, firstColumn),
                       model_->index(firstRow + pastedRows - 1, firstColumn + pastedColumns - 1)),
        QItemSelectionModel::ClearAndSelect);
}

void BookTable::clear()
{
    clearCells(QStringLiteral("Очистить"));
}

void BookTable::clearCells(const QString& name)
{
    const QRect block = selectedBlock();
    if (frozen_ || block.isEmpty())
        return;
    CellsEdit::Change change;
    change.row = block.top();
    change.column = block.left();
    change.after = {block.width(), block.height(), {}};
    change.rowsBefore = change.rowsAfter = model_->rowCount();
    undoStack_.push(std::make_unique<CellsEdit>(*model_, std::move(change), name));
}

void BookTable::insertRow()
{
    if (frozen_)
        return;
    if (model_->rowCount() >= rowLimit_) {
        tell(rowLimitMessage(QStringLiteral("Строка не добавлена.")));
        return;
    }
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    undoStack_.push(RowsEdit::insertion(*model_, row, 1));
    setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)));
}

void BookTable::removeRows()
{
    const QRect block = selectedBlock();
    if (frozen_ || block.isEmpty())
        return;
    undoStack_.push(RowsEdit::removal(*model_, block.top(), block.height()));
}

void BookTable::cellEdited(const QModelIndex& index, const QString& before)
{
    // The edit is in the table already: the step keeps only the text from before it.
    CellsEdit::Change change;
    change.row = index.row();
    change.column = index.column();
    change.before = {1, 1, {catalogue::Text(ToUtf8(before))}};
    change.after = {1, 1, {}};
    change.rowsBefore = change.rowsAfter = model_->rowCount();
    undoStack_.push(
        std::make_unique<CellsEdit>(*model_, std::move(change), QStringLiteral("Изменить ячейку"), true));
}

void BookTable::leave(bool forward)
{
    QWidget* next = this;
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    } while (next != this && (isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus) ||
                              !next->isEnabled() || !next->isVisibleTo(window())));
    if (next != this)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void BookTable::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    for (QAction* action : std::as_const(menu_)) {
        if (action == nullptr)
            menu.addSeparator();
        else
            menu.addAction(action);
    }
    menu.exec(event->globalPos());
}
