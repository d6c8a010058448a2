// The window as a desktop treats it: resized, closed by the window manager or at the end of a
// session, hovered; its icon.
#include "WindowFixture.h"

#include <QClipboard>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>
#include <QWindow>

#include <functional>

namespace {

// Where every control sits, in its parent's coordinates.
struct Layout {
    // Expected values fill this struct by position in braces, so the member order is part of every
    // table below: moving one would shift the rectangles to the wrong control without a compile
    // error, as all are QRect.
    QRect table, rightPanel, rowPanel, addRow, deleteRow, result, years, show;
};

// Reads the geometries in the member order of Layout. Buttons 1 and 2 are measured from the row
// panel, the label, the edit and Button3 from the right panel, so these stay put when only their
// panel moves.
Layout LayoutOf(const TForm1& form)
{
    return {form.StringGrid1->geometry(), form.Panel1->geometry(),  form.Panel2->geometry(),
            form.Button1->geometry(),     form.Button2->geometry(), form.Label1->geometry(),
            form.Edit1->geometry(),       form.Button3->geometry()};
}

// Compares field by field so that a failure names the control. A failed QCOMPARE returns from this
// function only: the calling test carries on, though it is already marked as failed.
void CompareLayouts(const Layout& actual, const Layout& expected)
{
    QCOMPARE(actual.table, expected.table);
    QCOMPARE(actual.rightPanel, expected.rightPanel);
    QCOMPARE(actual.rowPanel, expected.rowPanel);
    QCOMPARE(actual.addRow, expected.addRow);
    QCOMPARE(actual.deleteRow, expected.deleteRow);
    QCOMPARE(actual.result, expected.result);
    QCOMPARE(actual.years, expected.years);
    QCOMPARE(actual.show, expected.show);
}

// The layout at 679 x 393. Neighbours overlap by one pixel: the table is 449 wide while the right
// panel starts at 448, and it is 329 high while the row panel starts at 328.
const Layout Designed{{0, 0, 449, 329},   {448, 0, 233, 393}, {0, 328, 449, 65},  {184, 16, 122, 33},
                      {320, 16, 122, 33}, {24, 16, 185, 240}, {56, 264, 121, 21}, {72, 328, 75, 25}};

} // namespace

// Lets QVariant-style test data carry a Layout, which addColumn and QFETCH need. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace and before the first
// use.
Q_DECLARE_METATYPE(Layout)

class FrameTest : public WindowFixture {
    Q_OBJECT

    QStringList questions;
    // What the recording handler returns. It is read at each question, so a test can change it
    // between two closes without setting the handler again.
    CloseAnswer answer = CloseAnswer::GoBack;
    std::function<void()> whileAsked; // runs while the question is open

    // One test object serves all the test functions, so the recorded questions, the answer and the
    // hook are reset here; otherwise one test's leftovers would change the next one's counts.
    void openAnsweringWindow()
    {
        openWindow();
        questions.clear();
        answer = CloseAnswer::GoBack;
        whileAsked = {};
        form->setCloseQuestionHandler([this](const QString& text) {
            questions.append(text);
            // Runs before the answer is returned, so the hook acts while the close is still
            // undecided.
            if (whileAsked)
                whileAsked();
            return answer;
        });
    }
    // Closes the window as a window manager's close button does, through the platform's window;
    // tells whether it closed.
    bool closeFromWindowManager() const { return form->windowHandle()->close(); }
    // Two rows with text: the first row's first cell and the last row's last cell.
    void fillFirstAndLastRow()
    {
        fillRow(0, QStringLiteral("Мастер и Маргарита"), QStringLiteral("1967"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // Column first, then row: the last column of the row just added. RowCount() counts one
        // more than the rows of data, so it gives 3 for these two.
        clickCell(3, 1);
        typeText(QStringLiteral("Эксмо"));
        press(Qt::Key_Return);
    }

private slots:
    void init() { openAnsweringWindow(); }
    void cleanup() { closeWindow(); }

    void controlsFollowTheWindowSize_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("size");
        // The layout is expected at "size", not at "asked": the two differ where the minimum size
        // holds the window back.
        QTest::addColumn<Layout>("layout");
        QTest::newRow("designed size") << QSize(679, 393) << QSize(679, 393) << Designed;
        QTest::newRow("smaller is held at the designed size")
            << QSize(400, 250) << QSize(679, 393) << Designed;
        // 221 wider: the table and row panel grow from 449 to 670, the right panel moves from 448
        // to 669, and the row buttons from 184 and 320 to 405 and 541. What is inside the right
        // panel keeps its place.
        QTest::newRow("wider only") << QSize(900, 393) << QSize(900, 393)
                                    << Layout{{0, 0, 670, 329},   {669, 0, 233, 393}, {0, 328, 670, 65},
                                              {405, 16, 122, 33}, {541, 16, 122, 33}, {24, 16, 185, 240},
                                              {56, 264, 121, 21}, {72, 328, 75, 25}};
        // 207 taller: the table grows from 329 to 536 and the result from 240 to 447, while the
        // row panel, the years box and the show button move down by 207.
        QTest::newRow("taller only") << QSize(679, 600) << QSize(679, 600)
                                     << Layout{{0, 0, 449, 536},   {448, 0, 233, 600}, {0, 535, 449, 65},
                                               {184, 16, 122, 33}, {320, 16, 122, 33}, {24, 16, 185, 447},
                                               {56, 471, 121, 21}, {72, 535, 75, 25}};
        // Both at once, 601 wider and 507 taller: the table becomes 449 + 601 = 1050 by 329 + 507
        // = 836.
        QTest::newRow("1280 x 900") << QSize(1280, 900) << QSize(1280, 900)
                                    << Layout{{0, 0, 1050, 836},  {1049, 0, 233, 900}, {0, 835, 1050, 65},
                                              {785, 16, 122, 33}, {921, 16, 122, 33},  {24, 16, 185, 747},
                                              {56, 771, 121, 21}, {72, 835, 75, 25}};
    }
    void controlsFollowTheWindowSize()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, size);
        QFETCH(Layout, layout);
        QCOMPARE(form->minimumSize(), QSize(679, 393));
        // Away from the designed size first, so that coming back to it is a resize too.
        form->resize(1000, 700);
        // The window system may apply a resize later, so the size is waited for; the layout is
        // read only once it has settled.
        QTRY_COMPARE(form->size(), QSize(1000, 700));
        form->resize(asked);
        QTRY_COMPARE(form->size(), size);
        CompareLayouts(LayoutOf(*form), layout);
    }

    void maximisedTheControlsReachTheEdges()
    {
        form->showMaximized();
        const QSize screen = form->screen()->availableGeometry().size();
        QTRY_VERIFY(form->width() > 679 && form->height() > 393);
        QCOMPARE(form->frameGeometry().size(), screen);
        // The screen's size is not known beforehand, so the expected layout is the designed one
        // plus this growth, by the same rules as the fixed rows above.
        const int wider = form->width() - 679;
        const int taller = form->height() - 393;
        CompareLayouts(LayoutOf(*form), {{0, 0, 449 + wider, 329 + taller},
                                         {448 + wider, 0, 233, 393 + taller},
                                         {0, 328 + taller, 449 + wider, 65},
                                         {184 + wider, 16, 122, 33},
                                         {320 + wider, 16, 122, 33},
                                         {24, 16, 185, 240 + taller},
                                         {56, 264 + taller, 121, 21},
                                         {72, 328 + taller, 75, 25}});
    }

    void closingAFilledTableAsksAndGoingBackKeepsEverything()
    {
        fillFirstAndLastRow();
        const QStringList before{cell(0, 0), cell(2, 0), cell(3, 1)};
        // The count of undo steps shows that a refused close neither adds a step nor drops one.
        const int steps = table().undoStack().count();

        QVERIFY(!closeFromWindowManager());
        QCOMPARE(questions, QStringList{TForm1::CloseQuestion});
        QVERIFY(form->isVisible());
        QCOMPARE(table().RowCount(), 3);
        QCOMPARE((QStringList{cell(0, 0), cell(2, 0), cell(3, 1)}), before);
        QCOMPARE(table().undoStack().count(), steps);
        // Undo goes on where it was: the last edit first.
        press(Qt::Key_Z, Qt::ControlModifier);
        // The last edit was the last row's cell, so one undo empties that cell and leaves the
        // first row alone.
        QCOMPARE(cell(3, 1), QString());
        QCOMPARE(cell(0, 0), before[0]);

        answer = CloseAnswer::Close;
        QVERIFY(closeFromWindowManager());
        QCOMPARE(questions.size(), 2);
        QVERIFY(!form->isVisible());
    }

    void theRealQuestionGoesBackUnlessCloseIsPressed()
    {
        fillFirstAndLastRow();
        form->setCloseQuestionHandler(AskBeforeClosing);
        // Answers the box once it is open: with `key`, or by clicking the button captioned `click`.
        const auto answerBox = [](Qt::Key key, const QString& click) {
            // Queued before the close, because the close does not return until the box is
            // answered; the timer then fires inside the box's own event loop. The captures are
            // copies, as the call that made them has returned by then.
            QTimer::singleShot(0, [=] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                // A failed check leaves no box open to wait on.
                const auto closeBox = qScopeGuard([box] { box->reject(); });
                QCOMPARE(box->text(), TForm1::CloseQuestion);
                QStringList captions;
                for (QAbstractButton* button : box->buttons())
                    captions.append(button->text());
                // The order of buttons in a box depends on the platform's style, so the captions
                // are sorted before they are compared.
                captions.sort();
                QCOMPARE(captions, (QStringList{QStringLiteral("Вернуться"), QStringLiteral("Закрыть")}));
                QCOMPARE(box->defaultButton()->text(), QStringLiteral("Вернуться"));
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == click)
                        QTest::mouseClick(button, Qt::LeftButton);
                // A click on the named button has already closed the box, so the key goes only to
                // a box still open. With an empty caption no button matches and the key is the
                // answer.
                if (box->isVisible())
                    QTest::keyClick(box, key);
            });
        };
        answerBox(Qt::Key_Return, {});
        QVERIFY(!closeFromWindowManager());
        answerBox(Qt::Key_Escape, {});
        QVERIFY(!closeFromWindowManager());
        QCOMPARE(cell(0, 0), QStringLiteral("Мастер и Маргарита"));
        answerBox(Qt::Key_Escape, QStringLiteral("Закрыть"));
        QVERIFY(closeFromWindowManager());
        QVERIFY(!form->isVisible());
    }

    void aTableWithNothingToLoseClosesAtOnce_data()
    {
        QTest::addColumn<int>("setUp");
        QTest::newRow("as opened") << 0;
        QTest::newRow("typed, then cleared") << 1;
        QTest::newRow("text only in a row Delete row removed") << 2;
    }
    void aTableWithNothingToLoseClosesAtOnce()
    {
        QFETCH(int, setUp);
        if (setUp == 1) {
            fillFirstAndLastRow();
            clickCell(0, 0);
            // Shift-click extends the selection from the first cell to the last column of the
            // second row, so Delete empties both filled rows. The model's index takes the row
            // first, unlike clickCell.
            QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::ShiftModifier,
                              table().visualRect(model().index(1, 3)).center());
            press(Qt::Key_Delete);
            QCOMPARE(cell(0, 0), QString());
        } else if (setUp == 2) {
            // A deleted row's texts are kept for Add row to bring back, as LimitsTest checks. Such
            // hidden text must not raise the question.
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            clickCell(1, 1);
            typeText(QStringLiteral("Толстой"));
            press(Qt::Key_Return);
            QTest::mouseClick(form->Button2, Qt::LeftButton);
            QCOMPARE(table().RowCount(), 2);
        }
        QVERIFY(closeFromWindowManager());
        QVERIFY(questions.isEmpty());
        QVERIFY(!form->isVisible());
    }

    void noCommandRunsWhileTheQuestionIsOpen()
    {
        fillFirstAndLastRow();
        whileAsked = [this] {
            form->Button1->click();
            form->Button2->click();
        };
        QVERIFY(!closeFromWindowManager());
        QCOMPARE(questions.size(), 1);
        QCOMPARE(table().RowCount(), 3);
        // Once it is answered, the buttons work again.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(table().RowCount(), 4);
    }

    void aCloseWhileAMessageIsOpenWaitsUnlessTheSessionEnds()
    {
        fillFirstAndLastRow();
        // Starts as true so that the check below also fails if the message handler never ran.
        bool closedDuringMessage = true;
        form->setMessageHandler([&](const QString&, bool) {
            closedDuringMessage = closeFromWindowManager();
            return MessageAnswer::Ok;
        });
        show(QStringLiteral("x")); // a wrong number of years: one message
        QVERIFY(!closedDuringMessage);
        QVERIFY(questions.isEmpty());
        QVERIFY(form->isVisible());

        // A session that ends with no one to answer closes it even then.
        form->setMessageHandler([&](const QString&, bool) {
            // The order matters: the session's end is allowed first, and only then is the close
            // tried, still from inside the message.
            closedDuringMessage = form->letSessionEnd(false) && closeFromWindowManager();
            return MessageAnswer::Ok;
        });
        show(QStringLiteral("x"));
        QVERIFY(closedDuringMessage);
        QVERIFY(questions.isEmpty());
        QVERIFY(!form->isVisible());
    }

    void theEndOfASessionIsNeverHeldByABoxNobodySees()
    {
        fillFirstAndLastRow();
        // The user can answer: asked, and "go back" keeps the session and the table.
        QVERIFY(!form->letSessionEnd(true));
        // Going back makes letSessionEnd return false, after exactly one question.
        QCOMPARE(questions.size(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("Мастер и Маргарита"));
        // After that, a close asks again.
        QVERIFY(!closeFromWindowManager());
        QCOMPARE(questions.size(), 2);

        // The session manager allows no question: none is asked, and the window then closes.
        QVERIFY(form->letSessionEnd(false));
        QCOMPARE(questions.size(), 2);
        QVERIFY(closeFromWindowManager());
        QCOMPARE(questions.size(), 2);
    }

    void aLogoutThatDidNotHappenLeavesTheQuestion()
    {
        fillFirstAndLastRow();
        // Here the user agrees to close, so letSessionEnd returns true, yet the window stays open
        // and can be edited further.
        answer = CloseAnswer::Close;
        QVERIFY(form->letSessionEnd(true));
        QCOMPARE(questions.size(), 1);
        // The logout was cancelled elsewhere, and the user types on: the next close asks again.
        clickCell(1, 0);
        typeText(QStringLiteral("Булгаков"));
        press(Qt::Key_Return);
        answer = CloseAnswer::GoBack;
        QVERIFY(!closeFromWindowManager());
        // The earlier consent does not cover text typed after it: the count goes from 1 to 2.
        QCOMPARE(questions.size(), 2);
    }

    // Text that comes back after a logout that did not happen, by a change that only shows rows again,
    // counts as any other change: the next close asks. Whether the table showed text at the logout
    // (asked then and answered Close) or none (not asked at all).
    void rowsShownAgainAfterALogoutLeaveTheQuestion_data()
    {
        QTest::addColumn<bool>("byUndo");
        QTest::addColumn<bool>("textAtLogout");
        QTest::newRow("undo of Delete row, text shown at the logout") << true << true;
        QTest::newRow("undo of Delete row, nothing shown at the logout") << true << false;
        QTest::newRow("Add row over kept rows, text shown at the logout") << false << true;
        QTest::newRow("Add row over kept rows, nothing shown at the logout") << false << false;
    }
    void rowsShownAgainAfterALogoutLeaveTheQuestion()
    {
        QFETCH(bool, byUndo);
        QFETCH(bool, textAtLogout);
        fillFirstAndLastRow();
        // Delete row hides the last row, and the first too when nothing is to be shown.
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        if (!textAtLogout)
            QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->RowCount(), textAtLogout ? 2 : 1);
        answer = CloseAnswer::Close;
        QVERIFY(form->letSessionEnd(true));
        const int askedAtLogout = textAtLogout ? 1 : 0;
        QCOMPARE(questions.size(), askedAtLogout);

        // The logout was cancelled elsewhere; the hidden row comes back with its text.
        if (byUndo) {
            table().setFocus();
            press(Qt::Key_Z, Qt::ControlModifier);
        } else {
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        }
        QCOMPARE(form->RowCount(), textAtLogout ? 3 : 2);
        if (textAtLogout)
            QCOMPARE(cell(3, 1), QStringLiteral("Эксмо"));
        else
            QCOMPARE(cell(0, 0), QStringLiteral("Мастер и Маргарита"));
        answer = CloseAnswer::GoBack;
        QVERIFY(!closeFromWindowManager());
        QCOMPARE(questions.size(), askedAtLogout + 1);
        QVERIFY(form->isVisible());
    }

    void theQuestionsAdviceKeepsTheWholeTable()
    {
        fillFirstAndLastRow();
        table().setFocus();
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_C, Qt::ControlModifier);
        // Every row has three tabs for its four columns, empty cells included, and ends in a line
        // break, the last one too.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Мастер и Маргарита\t\t1967\t\n\t\t\tЭксмо\n"));
    }

    void theShowButtonTellsWhatItDoesAndTheWindowHasItsIcon()
    {
        const QPoint centre = form->Button3->rect().center();
        // The help event is sent directly instead of waiting for a real hover. It carries the
        // point both in the button's coordinates and on the screen.
        QHelpEvent hover(QEvent::ToolTip, centre, form->Button3->mapToGlobal(centre));
        QApplication::sendEvent(form->Button3, &hover);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Показать книги, изданные за последние N лет"));
        QCOMPARE(form->Button3->accessibleDescription(), QToolTip::text());

        // No icon theme has it here: the built-in drawing is used.
        QVERIFY(!form->windowIcon().pixmap(48).isNull());
        QVERIFY(!form->windowIcon().pixmap(256).isNull());
    }
};

BOOKLIST_TEST_MAIN(FrameTest)
#include "FrameTest.moc"
