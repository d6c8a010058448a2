#pragma once

#include <QTableView>
#include <QUndoStack>

#include <functional>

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
    // Undo steps kept; older ones are forgotten.
    static constexpr int UndoLimit = 100;

    explicit BookTable(QWidget* parent = nullptr);
    ~BookTable() override;

    [[nodiscard]] BookTableModel& cells() const { return *model_; }
    [[nodiscard]] QUndoStack& undoStack() { return undoStack_; }

    // Rows of the table, the header row included; at least 1.
    [[nodiscard]] int RowCount() const;
    // Sets the rows, the header row included, as one undo step: 0 or less means 1, and the rows of
    // the texts dropped stay in the store for when the table grows back.
    void setRowCount(int rows);

    // While frozen, nothing changes the table: its commands, edits and undo are refused.
    void setFrozen(bool frozen);
    // Where the table's messages go (a paste too large).
    void setMessageSink(std::function<void(const QString&)> sink) { showMessage_ = std::move(sink); }

    void copy();
    void cut();
    void paste();
    void clear();
    void insertRow();
    void removeRows();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* addCommand(const QString& text, const QList<QKeySequence>& keys, void (BookTable::*command)());
    // The smallest block of cells that holds every selected cell, or the current cell without a selection.
    [[nodiscard]] QRect selectedBlock() const;
    // Moves the focus to the next or previous control of the window, out of the table.
    void leave(bool forward);
    void clearCells(const QString& stepName);
    void cellEdited(const QModelIndex& index, const QString& before);
    void updateActions();

    BookTableModel* model_;
    QUndoStack undoStack_;
    QList<QAction*> menu_; // the context menu's entries, in order; null for a separator
    QAction* undo_;
    QAction* redo_;
    bool frozen_ = false;
    std::function<void(const QString&)> showMessage_;
};
