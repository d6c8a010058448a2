#include "window/table/BookTable.h"

#include "window/MenuEntry.h"
#include "window/clipboard/PastedText.h"
#include "window/table/BookTableModel.h"
#include "window/table/CellDelegate.h"
#include "window/table/RowSort.h"
#include "window/table/TableEdits.h"
#include "window/text/TabularText.h"
#include "window/text/Utf8.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <string>
#include <string_view>

namespace {

constexpr int RowHeight = 24;
// How long after telling assistive technology that the table has the focus the current cell is told.
constexpr std::chrono::milliseconds SecondFocusDelay{150};

// A count as the messages write it, its thousands apart: 10 000 000.
QString Grouped(long long count)
{
    QString digits = QString::number(count);
    for (auto at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

// The table's own widgets besides its cells (its viewport, which holds the cell editor, the scroll
// bars' containers, the headers, the corner button) are no children of Qt's accessible table, which
// knows only cells and header sections and warns of any other child it is asked about: they are told to
// assistive technology as children of the table's parent.
class BesideTheTable final : public QAccessibleWidget {
public:
    BesideTheTable(QWidget* widget, QAccessible::Role role, QWidget* table)
        : QAccessibleWidget(widget, role), table_(table)
    {
    }
    [[nodiscard]] QAccessibleInterface* parent() const override
    {
        QWidget* above = table_ != nullptr ? table_->parentWidget() : nullptr;
        return above != nullptr ? QAccessible::queryAccessibleInterface(above) : nullptr;
    }

private:
    QPointer<QWidget> table_;
};

QAccessibleInterface* AccessibleTablePart(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    QWidget* table = widget != nullptr ? widget->parentWidget() : nullptr;
    if (table == nullptr || qobject_cast<BookTable*>(table) == nullptr)
        return nullptr;
    return new BesideTheTable(
        widget, className == QLatin1String("QTableCornerButton") ? QAccessible::Button : QAccessible::Client,
        table);
}

} // namespace

BookTable::BookTable(QWidget* parent)
    : QTableView(parent), model_(new BookTableModel(this)),
      undoStack_([this] { return model_->storedBytes(); })
{
    static const bool partsBesideTheTable = (QAccessible::installFactory(AccessibleTablePart),
                                             QAccessible::installFactory(AccessibleCellEditor), true);
    Q_UNUSED(partsBesideTheTable);
    setModel(model_);
    model_->setSpokenNames([this](const QModelIndex& cell) { return spokenName(cell); });
    // The header shows no selection, yet it asks the selection model about every selected row on each
    // repaint, which after a large paste costs more than painting: it gets a selection of its own that
    // stays empty.
    horizontalHeader()->setSelectionModel(new QItemSelectionModel(model_, this));
    auto* delegate = new CellDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &CellDelegate::editFinished, this, &BookTable::cellEdited);

    verticalHeader()->hide();
    // Before a new order of the rows the header notes each of its sections that is hidden or not of
    // the default size, going through all of them, a million for a large table; every row here is
    // shown and of one fixed height, so it has none to note.
    QObject::disconnect(model_, &QAbstractItemModel::layoutAboutToBeChanged, verticalHeader(), nullptr);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setFixedHeight(RowHeight);
    // Columns start at the widths the window gives them and can be dragged wider or narrower.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(16);
    // A click on a column's header sorts by it, and the header shows the direction; it selects nothing.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->disconnect(SIGNAL(sectionPressed(int)), this);
    horizontalHeader()->disconnect(SIGNAL(sectionEntered(int)), this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &BookTable::headerClicked);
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
    connect(undo_, &QAction::triggered, this, [this] { followChange([this] { undoStack_.undo(); }); });
    redo_ = addCommand(QStringLiteral("Повторить"),
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                       nullptr);
    connect(redo_, &QAction::triggered, this, [this] { followChange([this] { undoStack_.redo(); }); });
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
    menu_.append(nullptr);
    addCommand(QStringLiteral("Следующий неверный год"), {QKeySequence(Qt::Key_F8)},
               &BookTable::nextMarkedYear);
    addCommand(QStringLiteral("Предыдущий неверный год"), {QKeySequence(Qt::SHIFT | Qt::Key_F8)},
               &BookTable::previousMarkedYear);
    menu_.append(nullptr);
    addCommand(QStringLiteral("Сортировать по возрастанию"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
               &BookTable::sortAscending);
    addCommand(QStringLiteral("Сортировать по убыванию"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
               &BookTable::sortDescending);
    menu_.append(nullptr);
    addCommand(QStringLiteral("Найти"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, &BookTable::requestFind);
    addCommand(QStringLiteral("Заменить"), {QKeySequence(Qt::CTRL | Qt::Key_H)}, &BookTable::requestReplace);
    addCommand(QStringLiteral("Найти далее"), {QKeySequence(Qt::Key_F3)}, &BookTable::requestNext);
    addCommand(QStringLiteral("Найти ранее"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
               &BookTable::requestPrevious);
    connect(&undoStack_, &UndoHistory::canUndoChanged, this, &BookTable::updateActions);
    connect(&undoStack_, &UndoHistory::canRedoChanged, this, &BookTable::updateActions);
    updateActions();

    // Tab and Shift+Tab move between cells; with Ctrl they leave the table, also from an open editor.
    // Ctrl+Shift+Tab comes as Backtab; one shortcut only, since a key that matches two of an action's
    // shortcuts is ambiguous to Qt and triggers nothing.
    for (const bool forward : {true, false}) {
        auto* leaveAction = new QAction(this);
        leaveAction->setShortcut(forward ? QKeySequence(Qt::CTRL | Qt::Key_Tab)
                                         : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
        leaveAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(leaveAction, &QAction::triggered, this, [this, forward] { leave(forward); });
        addAction(leaveAction);
    }

    // What a command changed, for the current cell to follow.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft) { noteChange(topLeft.row(), topLeft.column()); });
    // A new row's current cell is its first.
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first) { noteChange(first, 0); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first) { noteChange(first, -1); });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { noteChange(0, -1); });
    // A selection of many rows would be followed row by row through a new order: the current cell is
    // kept, and selected alone after the change.
    connect(model_, &BookTableModel::rowsAboutToBeReordered, this,
            [this] { selectionModel()->clearSelection(); });

    // A sort is done once: the header's direction goes at the next change of the table.
    for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, changed, this, [this] { showSortIndicator(-1, Qt::AscendingOrder); });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this] { showSortIndicator(-1, Qt::AscendingOrder); });
    connect(model_, &QAbstractItemModel::layoutChanged, this,
            [this] { showSortIndicator(-1, Qt::AscendingOrder); });

    // An open search follows every change of the table, searching again only what changed.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                if (!search_.active() || replacingAll_)
                    return;
                search_.rowsChanged(*model_, from.row(), to.row());
                updateSearchStatus();
            });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (!search_.active())
            return;
        search_.rowsInserted(*model_, first, last - first + 1);
        updateSearchStatus();
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (!search_.active())
            return;
        search_.rowsRemoved(first, last - first + 1);
        updateSearchStatus();
    });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!search_.active())
            return;
        search_.rowsMoved(*model_);
        updateSearchStatus();
    });
    delegate->setFound([this](const QModelIndex& cell) { return search_.found(cell.row(), cell.column()); });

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
        connect(action, &QAction::triggered, this,
                [this, command] { followChange([this, command] { (this->*command)(); }); });
    addAction(action);
    menu_.append(action);
    return action;
}

int BookTable::RowCount() const
{
    return model_->rowCount() + 1;
}

bool BookTable::setRowCount(int rows)
{
    rows = std::max(rows, 1);
    if (frozen_ || rows == RowCount())
        return false;
    if (rows > RowCount() && rows - 1 > rowLimit_) {
        tell(rowLimitMessage(QStringLiteral("Строка не добавлена.")));
        return false;
    }
    const bool adds = rows > RowCount();
    const QString name = adds ? QStringLiteral("Добавить строку") : QStringLiteral("Удалить строку");
    CellsEdit::Change change;
    change.rowsBefore = model_->rowCount();
    change.rowsAfter = rows - 1;
    followChange([&] {
        undoStack_.push(std::make_unique<CellsEdit>(*model_, std::move(change), name));
        if (!adds)
            noteRemoval(QStringLiteral("Нижняя строка удалена, строк: %1").arg(model_->rowCount()));
    });
    return true;
}

void BookTable::focusLastRow()
{
    if (model_->rowCount() > 0)
        focusCell(model_->rowCount() - 1, 0);
}

void BookTable::focusCell(int dataRow, int column)
{
    const QModelIndex cell = model_->index(dataRow, column);
    if (!cell.isValid())
        return;
    // A cell named again with its place, as after a move from another row, and what a removal did.
    if (cell == currentIndex())
        placedCell_ = cell;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    if (hasFocus())
        announceCell(cell, true);
    else
        setFocus(Qt::OtherFocusReason);
}

bool BookTable::atLastCell() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && current.row() == model_->rowCount() - 1 &&
           current.column() == BookTableModel::ColumnCount - 1;
}

bool BookTable::atFirstCell() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && current.row() == 0 && current.column() == 0;
}

void BookTable::addRowByTab()
{
    if (setRowCount(RowCount() + 1))
        focusLastRow();
}

void BookTable::nextMarkedYear()
{
    goToMarkedYear(true);
}

void BookTable::previousMarkedYear()
{
    goToMarkedYear(false);
}

void BookTable::goToMarkedYear(bool forward)
{
    const int from = currentIndex().isValid() ? currentIndex().row() : (forward ? -1 : model_->rowCount());
    const int row = model_->markedYearFrom(from, forward);
    if (row >= 0)
        focusCell(row, BookTableModel::YearColumn);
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
            line.emplace_back(model_->cellText(row, column));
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
    const PastedText::Limits limits{MaxPastedRows,
                                    static_cast<std::size_t>(BookTableModel::ColumnCount - firstColumn),
                                    static_cast<std::size_t>(rowLimit_ - firstRow),
                                    static_cast<std::size_t>(BookTableModel::MaxCellCharacters)};
    PastedText::Ahead ahead(limits);
    const std::optional<catalogue::Text> text = ClipboardText(&ahead);
    if (!text) {
        tell(QStringLiteral(
            "Программа, из которой скопирован текст, не отдала его вовремя. Ничего не вставлено."));
        return;
    }
    PastedText pasted(*text, limits, &ahead);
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
    CellsEdit::Change change;
    change.row = firstRow;
    change.column = firstColumn;
    change.after = pasted.takeCells();
    const int pastedRows = change.after.rows;
    const int pastedColumns = change.after.columns;
    change.rowsBefore = model_->rowCount();
    change.rowsAfter = std::max(model_->rowCount(), firstRow + pastedRows);
    // Rows the paste adds hold only what it pastes: the texts the store kept of them stay with the step.
    change.emptiesAddedRows = true;
    undoStack_.push(std::make_unique<CellsEdit>(*model_, std::move(change), QStringLiteral("Вставить")));
    selectionModel()->select(
        QItemSelection(model_->index(firstRow, firstColumn),
                       model_->index(firstRow + pastedRows - 1, firstColumn + pastedColumns - 1)),
        QItemSelectionModel::ClearAndSelect);
    // Laid out now rather than after a first paint: a paste that adds rows, and with them a scroll
    // bar, is painted once. Qt shows the scroll bar by a queued call, which would come after that
    // paint: it is shown now, and the layout it asks for is done now too.
    executeDelayedItemsLayout();
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layout);
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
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
    change.after = {block.width(), block.height(), {}, {}};
    change.rowsBefore = change.rowsAfter = model_->rowCount();
    undoStack_.push(std::make_unique<CellsEdit>(*model_, std::move(change), name));
    noteRemoval(QStringLiteral("Очищено ячеек: %1").arg(block.width() * block.height()));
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
    setCurrentIndex(model_->index(row, 0));
}

void BookTable::removeRows()
{
    const QRect block = selectedBlock();
    if (frozen_ || block.isEmpty())
        return;
    undoStack_.push(RowsEdit::removal(*model_, block.top(), block.height()));
    noteRemoval(
        QStringLiteral("Удалено строк: %1, осталось: %2").arg(block.height()).arg(model_->rowCount()));
}

void BookTable::cellEdited(const QModelIndex& index, const QString& before, const QString& markBefore)
{
    // The edit is in the table already: the step keeps only the text (and mark) from before it.
    CellsEdit::Change change;
    change.row = index.row();
    change.column = index.column();
    change.before = {
        1, 1, {catalogue::Text(ToUtf8(before))}, {BookTableModel::YearMarkOf(ToUtf8(markBefore))}};
    change.after = {1, 1, {}, {}};
    change.rowsBefore = change.rowsAfter = model_->rowCount();
    undoStack_.push(
        std::make_unique<CellsEdit>(*model_, std::move(change), QStringLiteral("Изменить ячейку"), true));
}

void BookTable::headerClicked(int column)
{
    // The header turned its own direction mark already: the table's own is shown again, or the new one.
    const Qt::SortOrder order =
        sortColumn_ == column && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    showSortIndicator(sortColumn_, sortOrder_);
    if (!frozen_)
        followChange([&] { sortBy(column, order); });
}

void BookTable::sortAscending()
{
    sortBy(std::max(currentIndex().column(), 0), Qt::AscendingOrder);
}

void BookTable::sortDescending()
{
    sortBy(std::max(currentIndex().column(), 0), Qt::DescendingOrder);
}

void BookTable::sortBy(int column, Qt::SortOrder order)
{
    if (frozen_ || column < 0 || column >= BookTableModel::ColumnCount)
        return;
    endEdit();
    undoStack_.push(std::make_unique<RowsOrderEdit>(*model_, SortedRows(*model_, column, order),
                                                    QStringLiteral("Сортировать")));
    // The current cell goes to the top of the column sorted, where the new order begins.
    noteChange(0, column);
    showSortIndicator(column, order);
}

void BookTable::showSortIndicator(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    horizontalHeader()->setSortIndicator(column, order);
}

void BookTable::endEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    for (auto* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible())
            closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void BookTable::setSearch(const TextMatch& match)
{
    search_.start(*model_, match);
    viewport()->update();
    updateSearchStatus();
}

void BookTable::endSearch()
{
    search_.stop();
    searchStatus_ = {};
    viewport()->update();
}

void BookTable::updateSearchStatus()
{
    const QModelIndex current = currentIndex();
    searchStatus_ = {search_.total(),
                     current.isValid() ? search_.ordinal({current.row(), current.column()}) : 0, false, true,
                     -1};
    emit searchStatusChanged();
}

void BookTable::findNext(bool forward)
{
    if (frozen_ || !search_.active())
        return;
    const QModelIndex current = currentIndex();
    // With no current cell, a search starts before the first cell, or past the last going back.
    const CellPlace from = current.isValid() ? CellPlace{current.row(), current.column()}
                                             : CellPlace{forward ? -1 : model_->rowCount(), 0};
    const auto hit = search_.next(from, forward);
    if (hit) {
        movingToMatch_ = true;
        const auto done = qScopeGuard([this] { movingToMatch_ = false; });
        selectionModel()->setCurrentIndex(model_->index(hit->place.row, hit->place.column),
                                          QItemSelectionModel::ClearAndSelect);
    }
    searchStatus_ = {search_.total(), hit ? hit->ordinal : 0, hit && hit->wrapped, forward, -1};
    emit searchStatusChanged();
}

QString BookTable::cellName(CellPlace place) const
{
    return QStringLiteral("«%1», строка %2")
        .arg(model_->headerData(place.column, Qt::Horizontal, Qt::DisplayRole).toString())
        .arg(place.row + 1);
}

void BookTable::replaceCurrent(const QString& replacement)
{
    if (frozen_ || !search_.active())
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && search_.found(current.row(), current.column())) {
        const std::string text =
            search_.match().replaced(model_->cellText(current.row(), current.column()), ToUtf8(replacement));
        if (Utf16Length(text) > static_cast<std::size_t>(BookTableModel::MaxCellCharacters)) {
            tell(BookTableModel::CellLimitMessage() +
                 QStringLiteral(" После замены ячейка %1 стала бы длиннее. Ничего не заменено.")
                     .arg(cellName({current.row(), current.column()})));
            return;
        }
        CellsEdit::Change change;
        change.row = current.row();
        change.column = current.column();
        change.after = {1, 1, {catalogue::Text(text)}, {}};
        change.rowsBefore = change.rowsAfter = model_->rowCount();
        undoStack_.push(std::make_unique<CellsEdit>(*model_, std::move(change), QStringLiteral("Заменить")));
    }
    findNext(true);
}

void BookTable::replaceAll(const QString& replacement)
{
    if (frozen_ || !search_.active())
        return;
    std::vector<CellPlace> places = search_.places();
    const std::string with = ToUtf8(replacement);
    // The new texts end to end in one, each cell a slice of it, as a paste's cells are.
    std::string written;
    std::vector<std::size_t> ends(places.size());
    std::vector<bool> stillFound(places.size());
    TextMatch::Scratch scratch;
    // The cells lie far apart: each is asked for from memory a few cells ahead, so that their waits
    // overlap rather than come one after another.
    constexpr std::size_t Ahead = 8;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i + 2 * Ahead < places.size())
            model_->prefetchRow(places[i + 2 * Ahead].row);
        if (i + Ahead < places.size())
            model_->prefetchRowTexts(places[i + Ahead].row);
        const std::size_t from = written.size();
        stillFound[i] = search_.match().appendReplaced(model_->cellText(places[i].row, places[i].column),
                                                       with, written, scratch);
        if (Utf16Length(std::string_view(written).substr(from)) >
            static_cast<std::size_t>(BookTableModel::MaxCellCharacters)) {
            tell(BookTableModel::CellLimitMessage() +
                 QStringLiteral(" После замены ячейка %1 стала бы длиннее. Ничего не заменено.")
                     .arg(cellName(places[i])));
            return;
        }
        ends[i] = written.size();
    }
    const catalogue::Text all(written);
    CellBlock after{1, static_cast<int>(places.size()), {}, {}};
    after.texts.reserve(places.size());
    for (std::size_t i = 0, from = 0; i < places.size(); from = ends[i], ++i)
        after.texts.push_back(all.slice(from, ends[i] - from));
    if (!places.empty()) {
        const CellPlace first = places.front();
        {
            replacingAll_ = true;
            const auto done = qScopeGuard([this] { replacingAll_ = false; });
            undoStack_.push(std::make_unique<ScatteredCellsEdit>(*model_, places, std::move(after),
                                                                 QStringLiteral("Заменить все")));
        }
        search_.cellsWritten(places, stillFound);
        movingToMatch_ = true;
        const auto done = qScopeGuard([this] { movingToMatch_ = false; });
        selectionModel()->setCurrentIndex(model_->index(first.row, first.column),
                                          QItemSelectionModel::ClearAndSelect);
    }
    updateSearchStatus();
    searchStatus_.replaced = static_cast<int>(places.size());
    emit searchStatusChanged();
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
    showContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

void BookTable::showContextMenu(const QPoint& globalPos, bool fromKeyboard)
{
    QMenu menu(this);
    for (QAction* action : std::as_const(menu_)) {
        if (action == nullptr)
            menu.addSeparator();
        else
            menu.addAction(MenuEntry(*action, menu));
    }
    if (fromKeyboard)
        SelectFirstEntry(menu);
    menu.exec(globalPos);
}

void BookTable::keyPressEvent(QKeyEvent* event)
{
    notice_.clear();
    // Tab in the last cell adds a row, as forms and word processors' tables do; Shift+Tab in the first
    // stays there rather than going round to the last.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier) && atLastCell()) {
        if (!frozen_)
            followChange([this] { addRowByTab(); });
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Backtab && atFirstCell()) {
        event->accept();
        return;
    }
    if (OpensContextMenu(*event)) {
        showContextMenu(KeyboardMenuPosition(*this), true);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void BookTable::mousePressEvent(QMouseEvent* event)
{
    notice_.clear();
    QTableView::mousePressEvent(event);
}

void BookTable::focusOutEvent(QFocusEvent* event)
{
    notice_.clear();
    QTableView::focusOutEvent(event);
}

void BookTable::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // A window given the focus back (a message box closed) is read by a screen reader first, which
    // may drop a cell told at the same moment.
    if (event->reason() == Qt::ActiveWindowFocusReason)
        readAgainOnFocus_ = true;
    // The window tells assistive technology that the table has the focus only after this returns, and a
    // screen reader then reads the whole table; the current cell is told after that.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!hasFocus())
                return;
            if (!currentIndex().isValid() && model_->rowCount() > 0)
                selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
            if (std::exchange(readAgainOnFocus_, false))
                tellFocusAgain();
            else
                announceCell(currentIndex(), true);
        },
        Qt::QueuedConnection);
}

void BookTable::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The count tells whether the cell moved to is a match, and which.
    if (search_.active() && !movingToMatch_) {
        const int ordinal = current.isValid() ? search_.ordinal({current.row(), current.column()}) : 0;
        if (ordinal != searchStatus_.ordinal) {
            searchStatus_.ordinal = ordinal;
            searchStatus_.wrapped = false;
            searchStatus_.replaced = -1;
            emit searchStatusChanged();
        }
    }
    // A move to another row names the cell's column and row; along a row, screen readers say the new
    // column's header themselves.
    const bool row = !previous.isValid() || previous.row() != current.row();
    placedCell_ = row || !notice_.isEmpty() ? current : QModelIndex();
    // The view tells assistive technology of the move itself; not while the keys go elsewhere (the
    // find bar moving the current cell to a match), where a screen reader would follow.
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void BookTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab and Shift+Tab in an editor end the edit and move to the next or previous cell, whose text is
    // then read; typing or F2 edits it. An editor opened by Tab came up amid the focus changes of closing
    // the one before, and a screen reader took it for the editor it already knew and said nothing.
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        // The editor is inside the cell for a screen reader, which does not read the cell again when
        // the focus comes back to it from there.
        readAgainOnFocus_ = true;
        QTableView::closeEditor(editor, hint);
        if (!hasFocus())
            readAgainOnFocus_ = false;
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    if (forward && atLastCell()) {
        followChange([this] { addRowByTab(); });
        return;
    }
    if (!forward && atFirstCell())
        return;
    const QModelIndex next = moveCursor(forward ? MoveNext : MovePrevious, Qt::NoModifier);
    if (next.isValid())
        setCurrentIndex(next);
}

void BookTable::announceCell(const QModelIndex& cell, bool withPlace)
{
    if (!cell.isValid() || !QAccessible::isActive())
        return;
    placedCell_ = withPlace ? cell : QModelIndex();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* item = table->tableInterface()->cellAt(cell.row(), cell.column());
    if (item == nullptr)
        return;
    const int child = table->indexOfChild(item);
    // A name read before is kept by some readers until they are told it changed.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    renamed.setChild(child);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(child);
    QAccessible::updateAccessibility(&focus);
}

QString BookTable::spokenName(const QModelIndex& cell) const
{
    QString name = cell.data(Qt::DisplayRole).toString();
    if (name.isEmpty())
        name = QStringLiteral("пусто");
    if (cell.data(Qt::AccessibleDescriptionRole).isValid())
        name += QStringLiteral(", неверный год");
    if (cell == placedCell_) {
        name = QStringLiteral("%1, строка %2: %3")
                   .arg(model_->headerData(cell.column(), Qt::Horizontal, Qt::DisplayRole).toString())
                   .arg(cell.row() + 1)
                   .arg(name);
        if (!notice_.isEmpty())
            name = notice_ + QStringLiteral(". ") + name;
    }
    return name;
}

void BookTable::tellFocusAgain()
{
    if (!QAccessible::isActive())
        return;
    // A screen reader does not read again the cell it is on, whatever changed in it: the focus is told
    // to be on the table, which it is, and then on the cell. Orca drops a focus event that another
    // follows within its own round of events, so the cell's comes a little later.
    QAccessibleEvent focus(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    QTimer::singleShot(SecondFocusDelay, this, [this] {
        if (hasFocus())
            announceCell(currentIndex(), true);
    });
}

void BookTable::followChange(const std::function<void()>& command)
{
    if (followingChange_) {
        command();
        return;
    }
    followingChange_ = true;
    firstChange_.reset();
    notice_.clear();
    const QPersistentModelIndex before = currentIndex();
    {
        const auto done = qScopeGuard([this] { followingChange_ = false; });
        command();
    }
    if (!firstChange_ || model_->rowCount() == 0)
        return;
    const int row = std::min(firstChange_->y(), model_->rowCount() - 1);
    const int column = firstChange_->x() >= 0 ? firstChange_->x() : std::max(currentIndex().column(), 0);
    const QModelIndex cell = model_->index(row, column);
    if (cell == currentIndex()) {
        if (!hasFocus() || !QAccessible::isActive())
            return;
        // A current cell that the command moved is told again where it ended, with its place.
        if (before != currentIndex()) {
            announceCell(cell, true);
            return;
        }
        tellFocusAgain();
        return;
    }
    const auto keep = selectionModel()->isSelected(cell) ? QItemSelectionModel::NoUpdate
                                                         : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(cell, keep);
}

void BookTable::noteChange(int row, int column)
{
    if (!followingChange_)
        return;
    const QPoint change(column, row);
    const auto before = [](const QPoint& a, const QPoint& b) {
        return a.y() < b.y() || (a.y() == b.y() && a.x() >= 0 && (b.x() < 0 || a.x() < b.x()));
    };
    if (!firstChange_ || before(change, *firstChange_))
        firstChange_ = change;
}
