#pragma once

#include "catalogue/Books.h"

#include <QListView>

class ResultModel;
class QAction;

// The list of recent titles, one per row, which the user can select and copy from.
class ResultList final : public QListView {
    Q_OBJECT

public:
    explicit ResultList(QWidget* parent = nullptr);

    [[nodiscard]] const ResultModel& result() const { return *result_; }
    // Shows the titles the book logic listed; gives back the ones it showed before.
    catalogue::TTitleList setTitles(catalogue::TTitleList titles);
    // Copies the selected titles, whole, one per line; a title that holds a line break, a tab or a
    // quote is quoted as spreadsheets read it, so that it stays one.
    void copy();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void showContextMenu(const QPoint& globalPos, bool fromKeyboard);

    ResultModel* result_;
    QList<QAction*> menu_;
};
