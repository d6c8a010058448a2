#pragma once

#include "window/find/TableSearch.h"
#include "window/table/UndoHistory.h"

#include <QTableView>

#include <algorithm>
#include <functional>
#include <optional>

class BookTableModel;
class QAction;

// The book table as the user works it: cells edited in place, the clipboard as spreadsheets use it,
// rows added and removed, every change undoable. Its row count follows the rule of a grid whose row
// 0 is the header: at least that row, and data rows below it.
class BookTable final : public QTableView {
    Q_OBJECT

public:
    // The most rows one paste may write; a larger paste writes nothing.
    static constexpr int MaxPastedRows = 100'000;
    // The most data rows the table holds: far below the 89 million rows of 24 pixels that a view
    // can still draw, and room for tables ten times the size of the largest benchmark.
    static constexpr int MaxRows = 10'000'000;

    explicit BookTable(QWidget* parent = nullptr);
    ~BookTable() override;

    [[nodiscard]] BookTableModel& cells() const { return *model_; }
    [[nodiscard]] UndoHistory& undoStack() { return undoStack_; }
    // Lowers the row limit below MaxRows (tests use a small one).
    void setRowLimit(int rows) { rowLimit_ = std::min(rows, MaxRows); }
    [[nodiscard]] int rowLimit() const { return rowLimit_; }

    // Rows of the table, the header row included; at least 1.
    [[nodiscard]] int RowCount() const;
    // Sets the rows, the header row included, as one undo step: 0 or less means 1, and the rows of
    // the texts dropped stay in the store for when the table grows back. Tells whether they changed.
    bool setRowCount(int rows);
    // Takes the keyboard focus to the first cell of the last row, as after Add row and Delete row by
    // their buttons; with no data row, leaves the focus where it is.
    void focusLastRow();

    // While frozen, nothing changes the table: its commands, edits and undo are refused.
    void setFrozen(bool frozen);
    // Where the table's messages go (a paste too large, a row past the limit).
    void setMessageSink(std::function<void(const QString&)> sink) { showMessage_ = std::move(sink); }

    void copy();
    void cut();
    void paste();
    void clear();
    void insertRow();
    void removeRows();
    // The current cell goes to the next or previous year that the last Show rejected, round the table.
    void nextMarkedYear();
    void previousMarkedYear();
    // Takes the keyboard focus to a cell.
    void focusCell(int dataRow, int column);

    // Sorts the shown rows by a column once, as one undo step; the header shows the direction until
    // the table next changes. The current cell goes to the first row.
    void sortBy(int column, Qt::SortOrder order);
    void sortAscending();
    void sortDescending();
    // The column the header shows sorted, and how; -1 when it shows none.
    [[nodiscard]] int sortColumn() const { return sortColumn_; }
    [[nodiscard]] Qt::SortOrder sortOrder() const { return sortOrder_; }

    // What the find bar is asked for: to open, for finding or for replacing too, or the next or the
    // previous match.
    enum class FindRequest { Find, Replace, Next, Previous };
    // Where a search stands, for the find bar to say.
    struct SearchStatus {
        int total = 0;        // matches in the shown rows
        int ordinal = 0;      // the current cell's number among them; 0 when it is no match
        bool wrapped = false; // the last move went round past the end (or the start)
        bool forward = true;  // which way it went
        int replaced = -1;    // cells the last replace of every match wrote; -1 after anything else
    };
    // Searches the shown rows for `match` and highlights what it finds, until endSearch.
    void setSearch(const TextMatch& match);
    void endSearch();
    [[nodiscard]] const TableSearch& search() const { return search_; }
    [[nodiscard]] const SearchStatus& searchStatus() const { return searchStatus_; }
    // Makes the next match after the current cell (or the previous one) current, round past the end.
    void findNext(bool forward);
    // Replaces the matches in the current cell, when it holds any, then finds the next one.
    void replaceCurrent(const QString& replacement);
    // Replaces every match in the shown rows as one undo step, or none when a cell would grow past
    // its limit.
    void replaceAll(const QString& replacement);

signals:
    void findRequested(BookTable::FindRequest request);
    void searchStatusChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    class FollowChange;

    void showContextMenu(const QPoint& globalPos, bool fromKeyboard);
    // What assistive technology calls a cell: its shown text, a word for an empty cell, and a note on
    // a marked year. The one cell the user has just moved to from another row is named with its column
    // and row before that, so that the move says where it went.
    [[nodiscard]] QString spokenName(const QModelIndex& cell) const;
    // Tells assistive technology that the focus is on `cell`, named with its column and row or not.
    void announceCell(const QModelIndex& cell, bool withPlace);
    // Tells assistive technology that the focus is on the table, then on its current cell, which a
    // screen reader then reads even when it was there already.
    void tellFocusAgain();
    // Runs a command so that the current cell goes to the first cell it changed, where its new text is read.
    void followChange(const std::function<void()>& command);
    void noteChange(int row, int column);
    QAction* addCommand(const QString& text, const QList<QKeySequence>& keys, void (BookTable::*command)());
    // The smallest block of cells that holds every selected cell, or the current cell without a selection.
    [[nodiscard]] QRect selectedBlock() const;
    // Moves the focus to the next or previous control of the window, out of the table.
    void leave(bool forward);
    // Tab in the last cell: a row is added, as Add row adds one, and its first cell is current.
    void addRowByTab();
    [[nodiscard]] bool atLastCell() const;
    [[nodiscard]] bool atFirstCell() const;
    void goToMarkedYear(bool forward);
    // What the next announcement of the current cell says first, once: what a removal did.
    void noteRemoval(const QString& notice) { notice_ = notice; }
    void clearCells(const QString& stepName);
    void cellEdited(const QModelIndex& index, const QString& before, const QString& markBefore);
    void updateActions();
    void tell(const QString& message) const;
    [[nodiscard]] QString rowLimitMessage(const QString& consequence) const;
    void headerClicked(int column);
    void showSortIndicator(int column, Qt::SortOrder order);
    // Ends an edit open in a cell, as a click elsewhere would.
    void endEdit();
    void requestFind() { emit findRequested(FindRequest::Find); }
    void requestReplace() { emit findRequested(FindRequest::Replace); }
    void requestNext() { emit findRequested(FindRequest::Next); }
    void requestPrevious() { emit findRequested(FindRequest::Previous); }
    // The search's count anew after a change, with the current cell's number among the matches.
    void updateSearchStatus();
    [[nodiscard]] QString cellName(CellPlace place) const;

    BookTableModel* model_;
    UndoHistory undoStack_;
    QList<QAction*> menu_; // the context menu's entries, in order; null for a separator
    QAction* undo_;
    QAction* redo_;
    bool frozen_ = false;
    int rowLimit_ = MaxRows;
    std::function<void(const QString&)> showMessage_;
    // While a command runs: the first cell it changed; column -1 for a whole row.
    bool followingChange_ = false;
    // The focus comes back from the cell's editor or to the window: the table is told first.
    bool readAgainOnFocus_ = false;
    std::optional<QPoint> firstChange_;
    // The cell named with its place, as spokenName says, and what is said before it once.
    QPersistentModelIndex placedCell_;
    QString notice_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    TableSearch search_;
    SearchStatus searchStatus_;
    // A replace of every match is writing what it found: it tells the search itself.
    bool replacingAll_ = false;
    // A find is moving the current cell to a match: it tells the search's status itself.
    bool movingToMatch_ = false;
};
