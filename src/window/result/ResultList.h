#pragma once

#include <QListView>

#include <string>

class ResultModel;
class QAction;

// The list of recent titles, one per row, which the user can select and copy from.
class ResultList final : public QListView {
    Q_OBJECT

public:
    explicit ResultList(QWidget* parent = nullptr);

    [[nodiscard]] const ResultModel& result() const { return *result_; }
    // Shows titles that each end with a carriage return.
    void setTitles(std::string titles);
    // Copies the selected titles, whole, one per line.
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
