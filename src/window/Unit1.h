#pragma once

#include "catalogue/Books.h"
#include "catalogue/CatalogueWindow.h"
#include "window/MessageBox.h"

#include <QWidget>

#include <functional>

class BookTable;
class CommandButton;
class FindBar;
class QCloseEvent;
class QFrame;
class QResizeEvent;
class ResultList;
class YearsField;

// The main window: the book table, the Add and Delete row buttons below it, and on the right the
// list of recent titles, the years field and the Show button.
//
// No command runs inside another: while a command's message box is open, every command that would
// change the table, the years field or the books is refused, whichever way it is asked for (a
// button pressed by assistive technology runs even behind a modal box).
class TForm1 final : public QWidget, public catalogue::CatalogueWindow {
    Q_OBJECT

public:
    // Shows a message and tells how the user closed it; the options ask for the second button that
    // skips the rest of a run's messages, and carry the detail shown below the message.
    using MessageHandler = std::function<MessageAnswer(const QString& text, const MessageOptions& options)>;

    // Asks before the window closes on a table that holds text; tells whether to close.
    using CloseQuestionHandler = std::function<CloseAnswer(const QString& text)>;

    // What closing a table that holds text asks first.
    static const QString CloseQuestion;

    explicit TForm1(QWidget* parent = nullptr);

    // Where the window's messages go; by default a modal message box.
    void setMessageHandler(MessageHandler handler);
    // Where the question before closing goes; by default a modal question box.
    void setCloseQuestionHandler(CloseQuestionHandler handler);

    // The desktop session is ending: asks first when the user can answer, and tells whether the
    // session may end. When it may, the window then closes without a question nobody would see.
    [[nodiscard]] bool letSessionEnd(bool userCanAnswer);

    [[nodiscard]] int RowCount() const override;
    [[nodiscard]] catalogue::Text Cell(int column, int row) const override;
    [[nodiscard]] catalogue::Text ReadRow(int row, catalogue::Text& title, catalogue::Text& author,
                                          catalogue::Text& publisher) const override;
    [[nodiscard]] bool ReadsRowsSideBySide() const override { return true; }
    [[nodiscard]] std::string_view ReadRowSideBySide(int row, catalogue::Text& title, catalogue::Text& author,
                                                     catalogue::Text& publisher,
                                                     catalogue::Text::OffThreadCopies& copies) const override;
    [[nodiscard]] std::string YearsText() const override;
    void ShowMessage(std::string_view text) override;
    void ShowYearMessage(int row, std::string_view text) override;

    // The controls, owned by the window.
    BookTable* StringGrid1;
    QFrame* Panel1;
    QFrame* Panel2;
    CommandButton* Button1;
    CommandButton* Button2;
    CommandButton* Button3;
    YearsField* Edit1;
    ResultList* Label1;
    // Under the table while open: finds and replaces in it.
    FindBar* findBar;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Freeze;
    MessageAnswer showFrozen(const QString& text, const MessageOptions& options);
    [[nodiscard]] bool mayClose();
    void layOutControls();
    // Tells assistive technology how many titles the last Show listed.
    void tellOutcome();

    MessageHandler showMessage_;
    CloseQuestionHandler askBeforeClosing_;
    bool closeWithoutAsking_ = false; // the session is ending, and the loss is answered for
    int frozen_ = 0;                  // commands running that wait on a message
    // Within one Show: how many year messages were shown; whether the user chose to skip the rest.
    int yearMessages_ = 0;
    bool skipYearMessages_ = false;
    bool yearsRejected_ = false; // the last Show's years text was wrong
    // The titles shown before the last Show, whose memory the next Show writes its titles into.
    catalogue::TTitleList spareTitles_;
};
