#include "WindowFixture.h"
#include "window/MessageBox.h"
#include "window/QtTexts.h"
#include "window/result/ResultList.h"
#include "window/text/Utf8.h"

#include <QAccessible>
#include <QClipboard>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <tuple>

class WindowTest : public WindowFixture {
    Q_OBJECT

private:
    using Marks = QList<QPair<int, QString>>;
    // The marked year cells: each one's row and the message its tool tip tells.
    Marks marks() const
    {
        // Walks the shown rows alone, so a mark on a row that is hidden or removed is not
        // reported. The year is column 2, and a valid background is what counts as a mark; the
        // tool tip only supplies its message.
        Marks found;
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().index(row, 2).data(Qt::BackgroundRole).isValid())
                found.append({row, model().index(row, 2).data(Qt::ToolTipRole).toString()});
        return found;
    }

private slots:
    // A check that fails in openWindow makes Qt Test skip the test body, so no test runs on a
    // window that never became active.
    void init() { openWindow(); }
    // Runs after a failed test too. The failure sink uses the form, so closeWindow takes the sink
    // away before it destroys the form.
    void cleanup() { closeWindow(); }

    void startsWithTitledTableAndOneEmptyRow()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(form->size(), QSize(679, 393));
        // font() gives the family that was asked for, which holds even where Tahoma is not
        // installed. The sizes below go through QFontInfo, which tells what the font system really
        // chose.
        QCOMPARE(form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(QFontInfo(form->font()).pixelSize(), 11);
        QCOMPARE(QFontInfo(table().font()).pixelSize(), 11);
        const QStringList titles{"Название", "Автор", "Год издания", "Издательство"};
        const QList<int> widths{130, 90, 85, 120};
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(table().model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
            QCOMPARE(table().columnWidth(column), widths[column]);
        }
        QCOMPARE(table().model()->rowCount(), 1);
        QCOMPARE(table().rowHeight(0), 24);
        QVERIFY(!table().verticalHeader()->isVisible());
        // RowCount counts the header as a row and the model does not: one empty data row gives 2
        // here and 1 from the model.
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(0, 0), QString());
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(result().isEmpty());
    }

    void controlsSitWhereTheLayoutPutsThem()
    {
        // Each geometry is relative to the widget's own parent, so numbers of controls in
        // different parents cannot be compared with each other. The table and the panels overlap
        // by one pixel: the table ends at 449 and Panel1 begins at 448.
        QCOMPARE(table().geometry(), QRect(0, 0, 449, 329));
        QCOMPARE(form->Panel1->geometry(), QRect(448, 0, 233, 393));
        QCOMPARE(form->Panel2->geometry(), QRect(0, 328, 449, 65));
        QCOMPARE(form->Button1->geometry(), QRect(184, 16, 122, 33));
        QCOMPARE(form->Button2->geometry(), QRect(320, 16, 122, 33));
        QCOMPARE(form->Button3->geometry(), QRect(72, 328, 75, 25));
        QCOMPARE(form->Edit1->geometry(), QRect(56, 264, 121, 21));
        // Only the position of the result list is fixed. Its size is held in bounds by the two
        // intersection checks below.
        QCOMPARE(form->Label1->pos(), QPoint(24, 16));
        QCOMPARE(form->Button1->text(), QStringLiteral("Добавить строку"));
        QCOMPARE(form->Button2->text(), QStringLiteral("Удалить строку"));
        QCOMPARE(form->Button3->text(), QStringLiteral("Button3"));
        // The results never run behind the years field or the Show button.
        QVERIFY(!form->Label1->geometry().intersects(form->Edit1->geometry()));
        QVERIFY(!form->Label1->geometry().intersects(form->Button3->geometry()));

        // Tab leaves the table only with Ctrl; between the other controls it goes in tab order.
        form->Button3->setFocus();
        // The table is last on purpose: once it has the focus, a plain Tab moves between cells and
        // would not go on to another control. Each press goes to the widget the previous one
        // reached, so one wrong step fails the rest.
        const QList<QWidget*> chain{form->Edit1, form->Label1, form->Button1, form->Button2, &table()};
        for (QWidget* next : chain) {
            press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void editsCellsInPlaceAndTabsThroughThem()
    {
        // Typing on a selected cell opens its editor. Tab then stores the text and moves one
        // column on without opening an editor there, which is why editing() is false after it.
        clickCell(0, 0);
        typeText("Мастер");
        press(Qt::Key_Tab);
        QCOMPARE(cell(0, 0), QStringLiteral("Мастер"));
        QCOMPARE(table().currentIndex().column(), 1);
        QVERIFY(!editing());
        // Qt reports Shift+Tab as the Backtab key with Shift held, so both are sent.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(table().currentIndex().column(), 0);
        QVERIFY(!editing());

        // An edit in the middle of the text stays where the cursor is.
        press(Qt::Key_F2);
        // Home has to move the cursor within the open editor. If it moved to another cell instead,
        // XY would not end up in front of the text already there.
        press(Qt::Key_Home);
        typeText("XY");
        press(Qt::Key_Return);
        QCOMPARE(cell(0, 0), QStringLiteral("XYМастер"));

        // Escape gives the cell back the text it had before the edit, and leaves no step to undo.
        const int steps = table().undoStack().count();
        press(Qt::Key_F2);
        press(Qt::Key_End);
        typeText("ыыы");
        // The model already gives the typed text while the editor is open, before Return. Escape
        // therefore has to restore the old text and not merely close the editor.
        QCOMPARE(cell(0, 0), QStringLiteral("XYМастерыыы"));
        press(Qt::Key_Escape);
        QCOMPARE(cell(0, 0), QStringLiteral("XYМастер"));
        QVERIFY(!editing());
        QCOMPARE(table().undoStack().count(), steps);

        clickCell(1, 0);
        // F2 opens the editor of an empty cell as well; the double click below is the third way
        // in, after typing and F2.
        press(Qt::Key_F2);
        typeText("Булгаков");
        press(Qt::Key_Return);
        QCOMPARE(cell(1, 0), QStringLiteral("Булгаков"));

        QTest::mouseDClick(table().viewport(), Qt::LeftButton, {},
                           table().visualRect(table().model()->index(0, 3)).center());
        typeText("АСТ");
        press(Qt::Key_Return);
        QCOMPARE(cell(3, 0), QStringLiteral("АСТ"));

        // A range of cells can be selected.
        clickCell(0, 0);
        clickCell(2, 0, Qt::ShiftModifier);
        // Columns 0 to 2 of one row, both ends included, make three cells.
        QCOMPARE(table().selectionModel()->selectedIndexes().size(), 3);
    }

    void showReadsTheCellStillBeingEdited()
    {
        clickCell(0, 0);
        typeText("Книга");
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        typeText("2010");
        QVERIFY(editing());
        // Set directly, not typed: typing would need the focus in the years field and so end the
        // edit this test is about.
        form->Edit1->setText("15");

        // As assistive technology presses it: the focus stays in the cell's editor.
        form->Button3->click();
        QVERIFY(editing());
        QVERIFY(messages.isEmpty());
        QCOMPARE(result(), QStringList{"Книга"});

        // The first Show left the editor open with its cursor after 2010, so this digit makes five
        // characters. The length message shows that the second Show read the text anew, and the
        // list of the first run is emptied.
        typeText("1"); // the year is now 20101
        form->Button3->click();
        QCOMPARE(messages, QStringList{YearLength});
        QVERIFY(result().isEmpty());
    }

    // A Show after another reads every cell changed between them, a text of the same length as the
    // one it replaced too, and an undone change as well; rows left alone are listed as before.
    void showAgainReadsWhatChangedSince()
    {
        // All three years fall within the 10 asked for, so any title that is missing later is
        // missing because of a change made below.
        fill({{"Один", "a", "2010", "p"}, {"Два", "b", "2011", "q"}, {"Три", "c", "2012", "r"}});
        show("10");
        QCOMPARE(result(), (QStringList{"Один", "Два", "Три"}));

        // Both new texts are as long as the old ones, four characters each. A check for changes
        // that compared lengths would miss them and list the old title, or the row that now has
        // 1990.
        for (const auto& [column, row, text] : {std::tuple{0, 0, "Пять"}, std::tuple{2, 1, "1990"}}) {
            clickCell(column, row);
            typeText(text);
            press(Qt::Key_Return);
        }
        show("10");
        QCOMPARE(result(), (QStringList{"Пять", "Три"}));

        // Undo is a key of the table, and show() has just clicked a button, so the table needs the
        // focus first. The two presses take back the two typed edits.
        table().setFocus();
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        show("10");
        QCOMPARE(result(), (QStringList{"Один", "Два", "Три"}));
        QVERIFY(messages.isEmpty());
    }

    // Delete row lowers the count of shown rows but keeps their texts, so a later Add row brings a
    // text back. The count stops at 1, the header, and a further press changes nothing.
    void rowCountKeepsTheHeaderAndTheTextsOfRemovedRows()
    {
        clickCell(0, 0);
        typeText("Первая");
        press(Qt::Key_Return);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 3);
        QCOMPARE(cell(0, 1), QString());

        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 1);
        QCOMPARE(table().model()->rowCount(), 0);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 1);
        // The titles are still the header, not a row that could be edited or loaded.
        QCOMPARE(table().model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QVERIFY(table().horizontalHeader()->isVisible());

        // With no data rows there is no year to complain about, and 15 is an accepted years text,
        // so Show gives no message and loads nothing.
        show("15");
        QVERIFY(messages.isEmpty());
        QVERIFY(catalogue::Books.empty());
        QVERIFY(result().isEmpty());

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(cell(0, 0), QStringLiteral("Первая"));
    }

    void rowsComeBackWhenTheTableGrowsOneRowAtATime()
    {
        model().setDataRowCount(3);
        for (int row = 0; row < 3; ++row)
            setCell(0, row, QString::number(row));
        // After three removals no data row is left. Each Add row then shows the next kept row, so
        // the texts have to return in their old places, 0 first and 2 last.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 1);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(cell(0, 0), QStringLiteral("0"));
        QCOMPARE(cell(0, 2), QStringLiteral("2"));
    }

    void walkThroughListsTheRecentTitles()
    {
        // Two added rows and the one at the start make room for three books. fillRow skips the
        // author, so those cells stay empty, which is no error.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        fillRow(0, "Первая", "2001");
        fillRow(1, "Вторая", "1990");
        fillRow(2, "Третья", "2010");
        QTest::mouseClick(form->Edit1, Qt::LeftButton);
        typeText("15");
        QTest::mouseClick(form->Button3, Qt::LeftButton);

        QVERIFY(messages.isEmpty());
        // 1990 lies outside the last 15 years, yet its book is still loaded: three records, two
        // titles listed.
        QCOMPARE(result(), (QStringList{"Первая", "Третья"}));
        QCOMPARE(catalogue::Books.size(), 3U);
        // The records share the table's texts, and keep them when the cell changes afterwards.
        QVERIFY(catalogue::Books[0].Title.data() == model().cellText(0, 0).data());
        // The record and the cell pointed at the same characters a moment ago. An edit must give
        // the cell a new text; one that wrote into the shared characters would change the loaded
        // title too.
        setCell(0, 0, "Другая");
        QCOMPARE(catalogue::Books[0].Title, "Первая");
    }

    void showReportsEveryWrongEntryInOrderThenSetsTheResult()
    {
        show("");
        // The single row has an empty year, which counts as a wrong length, and the empty years
        // text is refused after it. Messages about rows come before the one about the years field.
        QCOMPARE(messages, (QStringList{YearLength, YearsLength}));
        QVERIFY(result().isEmpty());

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        fillRow(0, "A", "20");
        fillRow(1, "B", "2012");
        fillRow(2, "C", "ab12");
        messages.clear();
        show("10");
        // "20" fails on its length. "ab12" has the right length and fails as a number, so the two
        // rows give different messages, in row order, and the good row between them is still
        // listed.
        QCOMPARE(messages, (QStringList{YearLength, YearNumber}));
        QCOMPARE(result(), QStringList{"B"});

        // A rejected years text clears what an earlier run listed.
        messages.clear();
        show("1");
        // The two wrong rows report again and the years text adds a third message, so a Show does
        // not remember that an error was already told.
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.last(), YearsLength);
        QVERIFY(result().isEmpty());

        // Removed rows are not listed.
        fillRow(0, "A", "2013");
        messages.clear();
        show("10");
        QCOMPARE(result(), (QStringList{"A", "B"}));
        // Two presses hide the rows of C and B, whose texts are kept. B was listed just before, so
        // its absence afterwards shows that Show reads only the shown rows.
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        show("10");
        QCOMPARE(result(), QStringList{"A"});
    }

    void resultShowsTitlesAsTypedAndScrolls()
    {
        // A label would take the ampersands as shortcut marks and the tags as rich text. The title
        // must reach both result() and the list's own model exactly as typed.
        const QString literal = QStringLiteral("&Tom && <b>Jerry</b> <img src=x>");
        fillRow(0, literal, "2010");
        show("10");
        QCOMPARE(result(), QStringList{literal});
        QCOMPARE(form->Label1->model()->index(0, 0).data().toString(), literal);

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // One very wide title needs the horizontal scroll bar, and the 60 rows need the vertical
        // one.
        fillRow(1, QString(300, QChar('W')), "2010");
        for (int row = 2; row < 60; ++row) {
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            fillRow(row, QString::number(row), "2010");
        }
        show("10");
        QCOMPARE(result().size(), 60);
        // A list view lays out its items later, from the event loop, so the ranges are waited for
        // and not read at once.
        QTRY_VERIFY(form->Label1->verticalScrollBar()->maximum() > 0);
        QTRY_VERIFY(form->Label1->horizontalScrollBar()->maximum() > 0);
    }

    void screenReadersSeeTheTexts()
    {
        fillRow(0, "Книга", "2010");
        show("10");
        QAccessibleInterface* years = QAccessible::queryAccessibleInterface(form->Edit1);
        QCOMPARE(years->text(QAccessible::Name), QStringLiteral("Количество лет"));
        QAccessibleInterface* resultList = QAccessible::queryAccessibleInterface(form->Label1);
        QCOMPARE(resultList->text(QAccessible::Name), QStringLiteral("Результат: 1"));
        QVERIFY(resultList->childCount() >= 1);
        QCOMPARE(resultList->child(0)->text(QAccessible::Name), QStringLiteral("Книга"));

        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&table());
        QVERIFY(grid->tableInterface() != nullptr);
        QCOMPARE(grid->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Книга"));
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Button3);
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    void qtsOwnTextsAreInRussian()
    {
        // The application keeps a pointer to an installed translator and not a copy, so the object
        // has to live as long as its texts are used.
        QTranslator qtTexts;
        InstallRussianQtTexts(qtTexts);
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Копировать"));
        // One application object serves the whole test program, so a translator left in place
        // would change the texts that later tests see.
        QCoreApplication::removeTranslator(&qtTexts);
    }

    void realMessageBoxIsModalAndClosesWithOk()
    {
        form->setMessageHandler(ShowModalMessage);
        QString shownText;
        QString shownTitle;
        int buttons = -1;
        bool readable = false;
        bool modal = false;
        // A stand-alone button laid over the table, used only to tell whether a click on the
        // window arrives. A child added to a visible window stays hidden until it is shown.
        QPushButton probe(form.get());
        probe.setGeometry(0, 300, 20, 20);
        probe.show();
        // Starts as true so that the test fails if the timer's code never gets to try the click.
        bool clickedWhileOpen = true;
        const auto clickThroughTheWindow = [&] {
            bool clicked = false;
            const auto connection = connect(&probe, &QPushButton::clicked, [&] { clicked = true; });
            // Sent to the native window and not to the button, because a click handed straight to
            // a widget would go round the blocking that a modal box causes.
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, probe.geometry().center());
            disconnect(connection);
            return clicked;
        };
        // The control for the later check: without a box the click does arrive. Otherwise a click
        // that never worked would look like a blocked one.
        QVERIFY(clickThroughTheWindow());
        // Queued before the click on Show, since that click does not return until the box is
        // closed. The box runs its own event loop, and the timer fires inside it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            // Whatever is checked here, the box is closed afterwards, so that a failure cannot hang the test.
            const auto close = qScopeGuard([box] { box->done(QMessageBox::Ok); });
            shownText = box->text();
            shownTitle = box->windowTitle();
            buttons = static_cast<int>(box->buttons().size());
            modal = box->isModal() && box->windowModality() == Qt::ApplicationModal &&
                    box->icon() == QMessageBox::NoIcon;
            // A screen reader finds the text among the box's parts.
            QAccessibleInterface* parts = QAccessible::queryAccessibleInterface(box);
            for (int i = 0; i < parts->childCount(); ++i)
                if (parts->child(i)->text(QAccessible::Name) == box->text())
                    readable = true;
            // The window takes no input while the box is open: a click sent to it as the window system
            // sends it does not arrive.
            clickedWhileOpen = clickThroughTheWindow();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        form->Edit1->setText("15");
        // Blocks until the code above has closed the box. The one row has an empty year and 15 is
        // accepted, so exactly one box opens.
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(shownText, YearLength);
        QCOMPARE(buttons, 1);
        QVERIFY(modal);
        QVERIFY(readable);
        QVERIFY(!clickedWhileOpen);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The caption is the program's name with a capital first letter, whatever case it was run as.
        QCOMPARE(shownTitle, QStringLiteral("Window_tests"));
        const QString name = QCoreApplication::applicationName();
        // A name in capitals shows both halves of the rule: the first letter stays a capital and
        // the others become small, BOOKLIST giving Booklist.
        QCoreApplication::setApplicationName(QStringLiteral("BOOKLIST"));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Booklist"));
        // The name belongs to the application object that all tests share, so it is put back.
        QCoreApplication::setApplicationName(name);
    }

    void wholeJobWithTheKeyboardOnly()
    {
        // The real message box, answered with Enter as it opens.
        form->setMessageHandler([this](const QString& text, const MessageOptions& options) {
            messages.append(text);
            QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
            return ShowModalMessage(text, options);
        });
        QCOMPARE(QApplication::focusWidget(), &table());
        // To the Add row button, backwards out of the table, and press it twice.
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->Button1);
        // Each press takes the focus to the new row's first cell.
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex(), model().index(1, 0));
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->Button1);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(form->RowCount(), 4);
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex(), model().index(2, 0));
        const QStringList titles{"Первая", "Вторая", "Третья"};
        const QStringList years{"2001", "199", "2010"};
        for (int row = 0; row < 3; ++row) {
            table().setCurrentIndex(model().index(row, 0));
            typeText(titles[row]);
            press(Qt::Key_Tab);
            press(Qt::Key_Tab);
            typeText(years[row]);
            press(Qt::Key_Return);
        }
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->Button3);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        typeText("15");
        press(Qt::Key_Return);
        // A window manager gives the window back its focus when the box closes; offscreen, the test does.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(messages, QStringList{YearLength});
        QCOMPARE(result(), (QStringList{"Первая", "Третья"}));
        // The focus is on the rejected year, to be mended; the list is three Tabs on.
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex(), model().index(1, 2));
        press(Qt::Key_Tab, Qt::ControlModifier);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Label1);
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Первая\nТретья"));
    }

    void screenReadersAreToldWhatEachControlIsFor()
    {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Form1"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&table())->text(QAccessible::Name),
                 QStringLiteral("Книги"));
        QAccessibleInterface* show = QAccessible::queryAccessibleInterface(form->Button3);
        // The caption says nothing about the button's use, so the description has to carry it.
        QCOMPARE(show->text(QAccessible::Name), QStringLiteral("Button3"));
        QCOMPARE(show->text(QAccessible::Description),
                 QStringLiteral("Показать книги, изданные за последние N лет"));
        for (QWidget* control :
             std::initializer_list<QWidget*>{form->Button1, form->Button2, form->Edit1, form->Label1}) {
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
            // The class name is passed along because the same check runs for four controls, and a
            // failure would not otherwise tell which one it was.
            QVERIFY2(!access->text(QAccessible::Name).isEmpty() &&
                         !access->text(QAccessible::Description).isEmpty(),
                     control->metaObject()->className());
        }
    }

    // Every tenth row, 9, 19 and so on to 999, has a good year, which makes 100 good and 900
    // wrong. "20г0" has four characters with a letter among them, so it fails as a number and not
    // on its length.
    void aThousandWrongYearsTakeTwoAnswers()
    {
        constexpr int rows = 1'000;
        model().setDataRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            setCell(0, row, QStringLiteral("Книга %1").arg(row));
            setCell(2, row, row % 10 == 9 ? QStringLiteral("2010") : QStringLiteral("20г0"));
        }
        QList<bool> offered;
        form->setMessageHandler([&](const QString& text, bool offerSkip) {
            messages.append(text);
            offered.append(offerSkip);
            // Ok answers a box without the offer and a skip answers the first one that has it. If
            // the skip did nothing, hundreds more messages would follow.
            return offerSkip ? MessageAnswer::SkipTheRest : MessageAnswer::Ok;
        });
        show("10");
        QCOMPARE(messages, (QStringList{YearNumber, YearNumber}));
        QCOMPARE(offered, (QList<bool>{false, true}));
        QCOMPARE(catalogue::Books.size(), std::size_t{rows});
        // The skip silences messages but does not stop the loading. Every row becomes a record,
        // and a year that could not be read is stored as 0.
        for (int row = 0; row < rows; ++row)
            QCOMPARE(catalogue::Books[static_cast<std::size_t>(row)].Year, row % 10 == 9 ? 2010 : 0);
        QCOMPARE(result().size(), rows / 10);
        QCOMPARE(result().back(), QStringLiteral("Книга 999"));
        // Row 998 comes long after the skip, so its message was never shown, yet its cell is
        // marked.
        QCOMPARE(model().yearMark(998), YearNumber);

        // The years message is still shown after the rest were skipped.
        messages.clear();
        show("1");
        // The skip ends with its own run: this Show reports two rows again before it offers to
        // skip. The years message is not one of those skipped.
        QCOMPARE(messages, (QStringList{YearNumber, YearNumber, YearsLength}));
    }

    // The real boxes, answered as they open: Enter on a box with one button, a click on "Пропустить
    // остальные" on a box that offers it. A skip that does not skip shows more boxes, which are
    // answered too, so that the test ends and says how many there were.
    void theSecondBoxOffersToSkipTheRest()
    {
        form->setMessageHandler(ShowModalMessage);
        // In row order: not a number, wrong length, good, not a number, wrong length. The last two
        // come after the skip and should open no box.
        const QStringList years{"20x0", "20", "2010", "abcd", "1"};
        model().setDataRowCount(5);
        for (int row = 0; row < 5; ++row) {
            setCell(0, row, QStringLiteral("Книга %1").arg(row));
            setCell(2, row, years[row]);
        }
        QStringList seen; // each box's text, then its buttons' captions, the default one starred
        // A repeating timer, since each box blocks its caller until answered and the number of
        // boxes is what is being tested. It fires inside each box's event loop.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Between two boxes, or before one is on screen, there is nothing to answer, and the
            // next tick looks again.
            if (box == nullptr || !box->isVisible())
                return;
            QStringList captions;
            QAbstractButton* skip = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                captions.append(button->text().remove(QLatin1Char('&')) +
                                (button == box->defaultButton() ? QStringLiteral("*") : QString()));
                if (button->text() == SkipTheRestCaption)
                    skip = button;
            }
            // The order of a box's buttons depends on the platform, so the captions are sorted to
            // give one text everywhere.
            captions.sort();
            seen.append(box->text() + QStringLiteral(": ") + captions.join(QLatin1Char('+')));
            if (skip == nullptr)
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::mouseClick(skip, Qt::LeftButton);
        });
        answer.start(10);
        const QString okOnly = QStringLiteral(": OK*");
        const QString okOrSkip = QStringLiteral(": OK*+") + SkipTheRestCaption;

        show("1");
        // Row 0 gets a plain box, row 1 gets the offer and it is taken, and rows 3 and 4 stay
        // silent. The years box follows with OK alone, as there is nothing left to skip.
        QCOMPARE(seen, (QStringList{YearNumber + okOnly, YearLength + okOrSkip, YearsLength + okOnly}));
        // Loading went on to the last row: every wrong year is read and marked.
        QCOMPARE(catalogue::Books.size(), std::size_t{5});
        QCOMPARE(catalogue::Books[2].Year, 2010);
        QCOMPARE(marks(), (Marks{{0, YearNumber}, {1, YearLength}, {3, YearNumber}, {4, YearLength}}));
        QVERIFY(result().isEmpty());

        // The next Show asks anew: its first box offers no skip.
        seen.clear();
        show("10");
        QCOMPARE(seen, (QStringList{YearNumber + okOnly, YearLength + okOrSkip}));
        QCOMPARE(result(), QStringList{"Книга 2"});
    }

    void wrongEntriesAreMarkedWhereTheyAre()
    {
        model().setDataRowCount(6);
        for (int row = 0; row < 6; ++row)
            setCell(2, row, "2010");
        // Two kinds of error on separate rows: "20" is too short, and the four letters in row 4
        // have the right length but are no number.
        setCell(2, 1, "20");
        setCell(2, 4, "двад");
        show("1");
        const auto marked = [this] {
            QList<int> rows;
            for (int row = 0; row < model().rowCount(); ++row)
                if (model().index(row, 2).data(Qt::BackgroundRole).isValid())
                    rows.append(row);
            return rows;
        };
        QCOMPARE(marked(), (QList<int>{1, 4}));
        QCOMPARE(model().index(1, 2).data(Qt::ToolTipRole).toString(), YearLength);
        QCOMPARE(model().index(4, 2).data(Qt::ToolTipRole).toString(), YearNumber);
        QAccessibleTableInterface* grid = QAccessible::queryAccessibleInterface(&table())->tableInterface();
        QCOMPARE(grid->cellAt(4, 2)->text(QAccessible::Description), YearNumber);
        // Marks are not text: they never travel with a copy, nor change what a cell holds.
        QCOMPARE(cell(2, 4), QStringLiteral("двад"));
        // The years field carries its own mark, told in the same three ways: the mark itself, the
        // tool tip and the accessible description.
        QCOMPARE(form->Edit1->mark(), YearsLength);
        QCOMPARE(form->Edit1->toolTip(), YearsLength);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->Edit1)->text(QAccessible::Description),
                 YearsLength);

        // Editing a cell takes its mark away; so does editing the years field.
        clickCell(2, 1);
        typeText("2011");
        press(Qt::Key_Return);
        QCOMPARE(marked(), QList<int>{4});
        QTest::mouseClick(form->Edit1, Qt::LeftButton);
        press(Qt::Key_End);
        // The field becomes "10", which is acceptable, but the mark goes because of the edit
        // alone; no Show has run since.
        typeText("0");
        QVERIFY(form->Edit1->mark().isEmpty());
        QVERIFY(form->Edit1->toolTip().isEmpty());

        // The next Show recomputes every mark.
        setCell(2, 0, "1");
        setCell(2, 4, "2004");
        show("10");
        // Row 4 now has a good year and row 0 a short one, so the marks follow the present texts
        // and not those of the previous run.
        QCOMPARE(marked(), QList<int>{0});

        // A row hidden by Delete row comes back unmarked.
        setCell(2, 5, "");
        // Row 5 is emptied and marked as too short. Hiding and showing it again drops the mark
        // although its text has not changed; undoing a Delete row, by contrast, restores the mark.
        show("10");
        QCOMPARE(marked(), (QList<int>{0, 5}));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(marked(), QList<int>{0});
    }

    // A mark stays on its book's year cell when rows are inserted or removed above it, and goes with
    // a text written over that cell; a text written beside it leaves it.
    void marksFollowTheirRows()
    {
        // Rows 1 and 4 are too short and row 2 is not a number, so the marks start on 1, 2 and 4,
        // with an unmarked row between the last two.
        const QStringList years{"2010", "20", "2x11", "2012", "19"};
        model().setDataRowCount(5);
        for (int row = 0; row < 5; ++row) {
            setCell(0, row, QStringLiteral("Книга %1").arg(row));
            setCell(2, row, years[row]);
        }
        show("10");
        const Marks shown{{1, YearLength}, {2, YearNumber}, {4, YearLength}};
        QCOMPARE(marks(), shown);

        clickCell(3, 1);
        // Inserts one row above the current row 1. Every mark from there down moves by one: 1, 2,
        // 4 become 2, 3, 5.
        press(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(marks(), (Marks{{2, YearLength}, {3, YearNumber}, {5, YearLength}}));
        QCOMPARE(cell(2, 3), QStringLiteral("2x11"));

        // Removals from the first row, and down to the last row with marked rows in it.
        clickCell(1, 1);
        clickCell(0, 0, Qt::ShiftModifier);
        // Rows 0 and 1 go whole, though only two of their columns are selected. The marks on 2, 3
        // and 5 move up by two, to 0, 1 and 3.
        press(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(marks(), (Marks{{0, YearLength}, {1, YearNumber}, {3, YearLength}}));
        clickCell(2, 3);
        clickCell(0, 2, Qt::ShiftModifier);
        press(Qt::Key_Minus, Qt::ControlModifier);
        // The last two of four rows are removed, so the mark on row 3 goes with its row and the
        // two above stay put.
        QCOMPARE(marks(), (Marks{{0, YearLength}, {1, YearNumber}}));
        QCOMPARE(cell(0, 1), QStringLiteral("Книга 2"));

        // Undone, the rows that stayed take their marks back to where they were.
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        // Both removals are undone, so six rows are back and the surviving marks return from 0 and
        // 1 to 2 and 3. Only the rows that were never removed are checked here.
        QCOMPARE(model().yearMark(2), YearLength);
        QCOMPARE(model().yearMark(3), YearNumber);
        // Takes back the insertion, which moves the same two marks up again to 1 and 2.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(model().rowCount(), 5);
        QCOMPARE(model().yearMark(1), YearLength);
        QCOMPARE(model().yearMark(2), YearNumber);

        // A paste beside the mark keeps it; a paste or a clear over it takes it away.
        show("10");
        QCOMPARE(marks(), shown);
        QGuiApplication::clipboard()->setText(QStringLiteral("Другая\tавтор\n"));
        clickCell(0, 4);
        press(Qt::Key_V, Qt::ControlModifier);
        // Two values pasted from column 0 cover the title and the author, so the year in column 2
        // is not touched.
        QCOMPARE(marks(), shown);
        QGuiApplication::clipboard()->setText(QStringLiteral("2011\tАСТ\n"));
        clickCell(2, 4);
        press(Qt::Key_V, Qt::ControlModifier);
        // Pasted from column 2, the values cover the year and the publisher, and the mark on row 4
        // goes at once, without a Show.
        QCOMPARE(marks(), (Marks{{1, YearLength}, {2, YearNumber}}));
        clickCell(2, 1);
        press(Qt::Key_Delete);
        // An empty year would be wrong at the next Show, but a mark tells what the last Show found
        // in a text, and that text is gone.
        QCOMPARE(marks(), (Marks{{2, YearNumber}}));
    }

    // Undo gives a step's year cells back their marks with their texts, and redo takes them again: the
    // table after undo is exactly as before the step.
    void undoGivesYearsTheirMarksBack()
    {
        fill({{"Книга 0", "Автор 0", "20", "Изд 0"},
              {"Книга 1", "Автор 1", "2010", "Изд 1"},
              {"Книга 2", "Автор 2", "2012", "Изд 2"},
              {"Книга 3", "Автор 3", "2x11", "Изд 3"}});
        show("10");
        // Every cell's text, and each marked year's row with the message its tool tip and its
        // description for assistive technology tell.
        const auto snapshot = [this] {
            QStringList state;
            for (int row = 0; row < model().rowCount(); ++row) {
                for (int column = 0; column < 4; ++column)
                    state.append(cell(column, row));
                const QString tip = model().index(row, 2).data(Qt::ToolTipRole).toString();
                // Background or tool tip is enough to record a mark, so one that was only half
                // taken away or half restored makes two snapshots differ.
                if (model().index(row, 2).data(Qt::BackgroundRole).isValid() || !tip.isEmpty())
                    state.append(
                        QStringLiteral("mark %1: %2 / %3")
                            .arg(row)
                            .arg(tip, model().index(row, 2).data(Qt::AccessibleDescriptionRole).toString()));
            }
            return state;
        };
        const QStringList before = snapshot();
        QCOMPARE(marks(), (Marks{{0, YearLength}, {3, YearNumber}}));

        const auto select = [this](int column, int row, int lastColumn, int lastRow) {
            clickCell(column, row);
            // A single cell needs no second click. The two corners may be given in either order,
            // so some cases select upwards or to the left.
            if (lastColumn != column || lastRow != row)
                clickCell(lastColumn, lastRow, Qt::ShiftModifier);
        };
        struct Case {
            const char* name;
            std::function<void()> step;
            Marks marksAfter;
        };
        // The cases share one table and run in order, so each must leave it as it found it.
        // Between them they touch a first row, a last row, several rows and the whole table.
        const QList<Case> cases{
            {"typed edit of the first row",
             [&] {
                 select(2, 0, 2, 0);
                 typeText("2011");
                 press(Qt::Key_Return);
             },
             {{3, YearNumber}}},
            {"typed edit of the last row",
             [&] {
                 select(2, 3, 2, 3);
                 typeText("2013");
                 press(Qt::Key_Return);
             },
             {{0, YearLength}}},
            {"clear",
             [&] {
                 select(1, 0, 2, 3);
                 press(Qt::Key_Delete);
             },
             {}},
            {"cut",
             [&] {
                 // Selected backwards: columns 2 and 3 of rows 2 and 3. Of the two marks only the
                 // one on row 3 is inside, so row 0 keeps its own.
                 select(2, 3, 3, 2);
                 press(Qt::Key_X, Qt::ControlModifier);
             },
             {{0, YearLength}}},
            {"paste over the years",
             [&] {
                 // Four lines pasted from a single cell run down over rows 0 to 3, so both marked
                 // years are overwritten.
                 clipboard().setText(QStringLiteral("2001\n2002\n2003\n2004\n"));
                 select(2, 0, 2, 0);
                 press(Qt::Key_V, Qt::ControlModifier);
             },
             {}},
            {"removal of the first row",
             [&] {
                 // One cell in the author column is enough to remove its row. The mark of row 0
                 // goes with it and the one on row 3 moves up to 2.
                 select(1, 0, 1, 0);
                 press(Qt::Key_Minus, Qt::ControlModifier);
             },
             {{2, YearNumber}}},
            {"removal of the last row",
             [&] {
                 select(0, 3, 0, 3);
                 press(Qt::Key_Minus, Qt::ControlModifier);
             },
             {{0, YearLength}}},
            {"removal of every row",
             [&] {
                 // Leaves a table without rows, so undo has to bring back the rows as well as
                 // their texts and marks.
                 select(3, 3, 0, 0);
                 press(Qt::Key_Minus, Qt::ControlModifier);
             },
             {}},
            {"Delete row",
             [&] {
                 QTest::mouseClick(form->Button2, Qt::LeftButton);
                 // Undo and redo are the table's keys.
                 clickCell(0, 0);
             },
             {{0, YearLength}}},
        };
        for (const Case& each : cases) {
            const QByteArray name(each.name);
            each.step();
            // Taken right after the step, as the state that redo must reproduce exactly.
            const QStringList after = snapshot();
            QVERIFY2(marks() == each.marksAfter, name);
            press(Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(snapshot() == before, name + ": " + snapshot().join(QLatin1Char('|')).toUtf8());
            press(Qt::Key_Y, Qt::ControlModifier);
            QVERIFY2(snapshot() == after, name + ": " + snapshot().join(QLatin1Char('|')).toUtf8());
            // The second undo checks that redo left a step that can be undone, and gives the next
            // case the starting table it relies on.
            press(Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(snapshot() == before, name);
        }
    }

    // The result list is at least as wide as its widest line as that line is drawn, ellipsis and line
    // break marks included, so that the end of every line can be scrolled to; whichever line is the
    // widest, and among many narrower ones.
    void resultIsAtLeastAsWideAsItsWidestLineDrawn()
    {
        const QString narrow = QString(30, QChar(u'i'));
        const QList<QString> lines{QString(301, QChar(u'i')),
                                   QString(40, QChar(u'W')),
                                   QString(60, QChar(u'Ж')),
                                   QString(30, QChar(u'中')),
                                   QStringLiteral("ab\r\ncd\nef").repeated(20),
                                   QStringLiteral("iW").repeated(400)};
        ResultList& list = *form->Label1;
        const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
        for (const QString& line : lines) {
            for (const qsizetype at : {qsizetype{0}, qsizetype{25'000}, qsizetype{29'999}}) {
                catalogue::TTitleList titles;
                for (qsizetype i = 0; i < 30'000; ++i)
                    titles.append(ToUtf8(i == at ? line : narrow));
                list.setTitles(std::move(titles));
                const QModelIndex shown = list.model()->index(static_cast<int>(at), 0);
                const qreal drawn = QFontMetricsF(list.font()).horizontalAdvance(shown.data().toString());
                const int room = list.visualRect(shown).width() - 2 * margin;
                QVERIFY2(room >= drawn, qPrintable(QStringLiteral("%1 characters of %2 at %3: %4 < %5")
                                                       .arg(line.size())
                                                       .arg(line.left(1))
                                                       .arg(at)
                                                       .arg(room)
                                                       .arg(drawn)));
            }
        }
    }
};

// The test class is declared in a source file, so the code that moc generates for it is included
// below. Without that include the class would have no meta-object and the program would not link.
BOOKLIST_TEST_MAIN(WindowTest)
#include "WindowTest.moc"
