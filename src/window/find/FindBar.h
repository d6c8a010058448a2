#pragma once

#include "window/table/BookTable.h"

#include <QFrame>

class CommandButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The bar under the book table that finds a text in it and replaces it: a field for the text,
// "Далее" and "Назад", the count, and the options "С учётом регистра" and "Ячейка целиком"; for
// replacing, a second line with the replacement, "Заменить" and "Заменить все". While it is open the
// table highlights every match. Enter and F3 find the next match, Shift+Enter and Shift+F3 the previous
// one; Escape closes the bar and gives the focus back to the table's current cell.
//
// The count, and where the search went round, are also the description of each of the bar's
// controls; after each find or replace, the control that has the focus is read anew with it.
class FindBar final : public QFrame {
    Q_OBJECT

public:
    explicit FindBar(BookTable& table, QWidget* parent = nullptr);

    // Opens the bar, or the replace line too, or finds the next or previous match of what it holds.
    void request(BookTable::FindRequest request);
    // Closes the bar; the table's current cell gets the focus.
    void close();
    [[nodiscard]] bool replacing() const { return replacing_; }
    // While frozen the bar runs no command and its texts and options stay as they are.
    void setFrozen(bool frozen);

    // Its controls, for the window's tests.
    QLineEdit* findField() const { return field_; }
    QLineEdit* replacementField() const { return replacement_; }
    CommandButton* nextButton() const { return next_; }
    CommandButton* previousButton() const { return previous_; }
    CommandButton* replaceButton() const { return replace_; }
    CommandButton* replaceAllButton() const { return replaceAll_; }
    QCheckBox* caseOption() const { return matchCase_; }
    QCheckBox* wholeCellOption() const { return wholeCell_; }
    QLabel* status() const { return status_; }

signals:
    // The bar was shown, hidden, or its replace line was: the window lays out the table and the bar.
    void shapeChanged();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void open(bool replacing);
    void searchAnew();
    void find(bool forward);
    // Has a screen reader read the control with the focus anew, with the match and the count.
    void readAgain();
    void showStatus();
    void optionToggled(QCheckBox* option);

    BookTable& table_;
    QLineEdit* field_;
    CommandButton* next_;
    CommandButton* previous_;
    QToolButton* close_;
    QCheckBox* matchCase_;
    QCheckBox* wholeCell_;
    QLabel* status_;
    QLabel* replacementLabel_;
    QLineEdit* replacement_;
    CommandButton* replace_;
    CommandButton* replaceAll_;
    bool replacing_ = false;
    bool frozen_ = false;
    // The texts and options kept while frozen.
    QString frozenText_, frozenReplacement_;
    bool frozenCase_ = false, frozenWholeCell_ = false;
};
