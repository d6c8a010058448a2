#pragma once

#include "catalogue/CatalogueWindow.h"

#include <QWidget>

#include <functional>

class BookTableModel;
class QFrame;
class QLineEdit;
class QListView;
class QPushButton;
class QTableView;
class ResultModel;

// The main window: the book table, the Add and Delete row buttons below it, and on the right the
// list of recent titles, the years field and the Show button.
class TForm1 final : public QWidget, public catalogue::CatalogueWindow {
    Q_OBJECT

public:
    using MessageHandler = std::function<void(const QString&)>;

    explicit TForm1(QWidget* parent = nullptr);

    // Where the window's messages go; by default a modal message box.
    void setMessageHandler(MessageHandler handler);
    [[nodiscard]] BookTableModel& bookTable() const { return *bookTable_; }
    [[nodiscard]] const ResultModel& result() const { return *result_; }

    [[nodiscard]] int RowCount() const override;
    [[nodiscard]] std::string_view Cell(int column, int row) const override;
    [[nodiscard]] std::string YearsText() const override;
    void ShowMessage(std::string_view text) override;

    // The controls, owned by the window.
    QTableView* StringGrid1;
    QFrame* Panel1;
    QFrame* Panel2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QLineEdit* Edit1;
    QListView* Label1;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpTable();
    void SetUpResultList();
    void SetRowCount(int rows);
    // The clipboard and the Delete key on the table, and copying from the result list.
    void CopyCells();
    void PasteCells();
    void ClearCells();
    void CopyTitles();

    BookTableModel* bookTable_;
    ResultModel* result_;
    MessageHandler showMessage_;
};
