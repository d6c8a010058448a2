#include "catalogue/Books.h"
#include "window/BookTableModel.h"
#include "window/MessageBox.h"
#include "window/ResultModel.h"
#include "window/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString YearLength = QString::fromUtf8(catalogue::YearLengthMessage.data());
const QString YearNumber = QString::fromUtf8(catalogue::YearNumberMessage.data());
const QString YearsLength = QString::fromUtf8(catalogue::YearsLengthMessage.data());

} // namespace

// Drives a fresh main window with real clicks and key presses; its messages are recorded, not shown.
class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QStringList messages;

    QTableView& table() const { return *form->StringGrid1; }
    // Whether a cell's editor is open and has the keyboard focus.
    bool editing() const
    {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor != nullptr && editor->parentWidget() == table().viewport();
    }
    QString cell(int column, int dataRow) const
    {
        return table().model()->index(dataRow, column).data().toString();
    }
    QStringList result() const { return form->result().titles(); }

    void clickCell(int column, int dataRow, bool twice = false)
    {
        const QPoint centre = table().visualRect(table().model()->index(dataRow, column)).center();
        if (twice)
            QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, centre);
        else
            QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, centre);
    }
    // Types into whatever has the keyboard focus, as a user does.
    static void typeText(const QString& text)
    {
        for (const QChar c : text) {
            // Qt Test's key clicks take Latin-1 only; other letters arrive as a keyboard layout sends them.
            if (c.unicode() < 0x80)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                    {});
        }
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        // Enter closes an editor through a queued call.
        QCoreApplication::processEvents();
    }
    void fillRow(int dataRow, const QString& title, const QString& year)
    {
        clickCell(0, dataRow);
        typeText(title);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        typeText(year);
        press(Qt::Key_Return);
    }
    void show(const QString& years)
    {
        form->Edit1->setText(years);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
    }

private slots:
    void init()
    {
        catalogue::Books.clear();
        messages.clear();
        form = std::make_unique<TForm1>();
        form->setMessageHandler([this](const QString& text) { messages.append(text); });
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { form.reset(); }

    void startsWithTitledTableAndOneEmptyRow()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(form->size(), QSize(679, 393));
        const QStringList titles{"Название", "Автор", "Год издания", "Издательство"};
        const QList<int> widths{130, 90, 85, 120};
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(table().model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
            QCOMPARE(table().columnWidth(column), widths[column]);
        }
        QCOMPARE(table().model()->rowCount(), 1);
        QCOMPARE(table().rowHeight(0), 24);
        QVERIFY(!table().verticalHeader()->isVisible());
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(0, 0), QString());
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(result().isEmpty());
    }

    void controlsSitWhereTheLayoutPutsThem()
    {
        QCOMPARE(table().geometry(), QRect(0, 0, 449, 329));
        QCOMPARE(form->Panel1->geometry(), QRect(448, 0, 233, 393));
        QCOMPARE(form->Panel2->geometry(), QRect(0, 328, 449, 65));
        QCOMPARE(form->Button1->geometry(), QRect(184, 16, 122, 33));
        QCOMPARE(form->Button2->geometry(), QRect(320, 16, 122, 33));
        QCOMPARE(form->Button3->geometry(), QRect(72, 328, 75, 25));
        QCOMPARE(form->Edit1->geometry(), QRect(56, 264, 121, 21));
        QCOMPARE(form->Label1->pos(), QPoint(24, 16));
        QCOMPARE(form->Button1->text(), QStringLiteral("Добавить строку"));
        QCOMPARE(form->Button2->text(), QStringLiteral("Удалить строку"));
        QCOMPARE(form->Button3->text(), QStringLiteral("Button3"));
        // The results never run behind the years field or the Show button.
        QVERIFY(!form->Label1->geometry().intersects(form->Edit1->geometry()));
        QVERIFY(!form->Label1->geometry().intersects(form->Button3->geometry()));

        // Tab leaves the table only with Ctrl; between the other controls it goes in tab order.
        form->Button3->setFocus();
        const QList<QWidget*> chain{form->Edit1, form->Label1, form->Button1, form->Button2, &table()};
        for (QWidget* next : chain) {
            press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void editsCellsInPlaceAndTabsThroughThem()
    {
        clickCell(0, 0);
        typeText("Мастер");
        press(Qt::Key_Tab);
        QCOMPARE(cell(0, 0), QStringLiteral("Мастер"));
        QCOMPARE(table().currentIndex().column(), 1);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(table().currentIndex().column(), 0);
        QVERIFY(editing());

        // An edit in the middle of the text stays where the cursor is.
        press(Qt::Key_Home);
        typeText("М");
        press(Qt::Key_Return);
        QCOMPARE(cell(0, 0), QStringLiteral("ММастер"));

        // Escape gives the cell back the text it had before the edit.
        press(Qt::Key_F2);
        press(Qt::Key_End);
        typeText("ыыы");
        QCOMPARE(cell(0, 0), QStringLiteral("ММастерыыы"));
        press(Qt::Key_Escape);
        QCOMPARE(cell(0, 0), QStringLiteral("ММастер"));
        QVERIFY(!editing());

        clickCell(1, 0);
        press(Qt::Key_F2);
        typeText("Булгаков");
        press(Qt::Key_Return);
        QCOMPARE(cell(1, 0), QStringLiteral("Булгаков"));

        clickCell(3, 0, true);
        typeText("АСТ");
        press(Qt::Key_Return);
        QCOMPARE(cell(3, 0), QStringLiteral("АСТ"));

        // A range of cells can be selected.
        clickCell(0, 0);
        QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          table().visualRect(table().model()->index(0, 2)).center());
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
        form->Edit1->setText("15");

        // As assistive technology presses it: the focus stays in the cell's editor.
        form->Button3->click();
        QVERIFY(editing());
        QVERIFY(messages.isEmpty());
        QCOMPARE(result(), QStringList{"Книга"});

        typeText("1"); // the year is now 20101
        form->Button3->click();
        QCOMPARE(messages, QStringList{YearLength});
        QVERIFY(result().isEmpty());
    }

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

        show("15");
        QVERIFY(messages.isEmpty());
        QVERIFY(catalogue::Books.empty());
        QVERIFY(result().isEmpty());

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(cell(0, 0), QStringLiteral("Первая"));
    }

    void walkThroughListsTheRecentTitles()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        fillRow(0, "Первая", "2001");
        fillRow(1, "Вторая", "1990");
        fillRow(2, "Третья", "2010");
        QTest::mouseClick(form->Edit1, Qt::LeftButton);
        typeText("15");
        QTest::mouseClick(form->Button3, Qt::LeftButton);

        QVERIFY(messages.isEmpty());
        QCOMPARE(result(), (QStringList{"Первая", "Третья"}));
        QCOMPARE(catalogue::Books.size(), 3U);
    }

    void showReportsEveryWrongEntryInOrderThenSetsTheResult()
    {
        show("");
        QCOMPARE(messages, (QStringList{YearLength, YearsLength}));
        QVERIFY(result().isEmpty());

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        fillRow(0, "A", "20");
        fillRow(1, "B", "2012");
        fillRow(2, "C", "ab12");
        messages.clear();
        show("10");
        QCOMPARE(messages, (QStringList{YearLength, YearNumber}));
        QCOMPARE(result(), QStringList{"B"});

        // A rejected years text clears what an earlier run listed.
        messages.clear();
        show("1");
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.last(), YearsLength);
        QVERIFY(result().isEmpty());

        // Removed rows are not listed.
        fillRow(0, "A", "2013");
        messages.clear();
        show("10");
        QCOMPARE(result(), (QStringList{"A", "B"}));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        show("10");
        QCOMPARE(result(), QStringList{"A"});
    }

    void resultShowsTitlesAsTypedAndScrolls()
    {
        const QString literal = QStringLiteral("&Tom && <b>Jerry</b> <img src=x>");
        fillRow(0, literal, "2010");
        show("10");
        QCOMPARE(result(), QStringList{literal});
        QCOMPARE(form->Label1->model()->index(0, 0).data().toString(), literal);

        QTest::mouseClick(form->Button1, Qt::LeftButton);
        fillRow(1, QString(300, QChar('W')), "2010");
        for (int row = 2; row < 60; ++row) {
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            fillRow(row, QString::number(row), "2010");
        }
        show("10");
        QCOMPARE(result().size(), 60);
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
        QCOMPARE(resultList->text(QAccessible::Name), QStringLiteral("Результат"));
        QVERIFY(resultList->childCount() >= 1);
        QCOMPARE(resultList->child(0)->text(QAccessible::Name), QStringLiteral("Книга"));

        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&table());
        QVERIFY(grid->tableInterface() != nullptr);
        QCOMPARE(grid->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Книга"));
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Button3);
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    void realMessageBoxIsModalAndClosesWithOk()
    {
        form->setMessageHandler([](const QString& text) { ShowModalMessage(text); });
        QString shownText;
        QString shownTitle;
        int buttons = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            shownText = box->text();
            shownTitle = box->windowTitle();
            buttons = static_cast<int>(box->buttons().size());
            QVERIFY(box->icon() == QMessageBox::NoIcon);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        form->Edit1->setText("15");
        form->ShowMessage(catalogue::YearLengthMessage);
        QCOMPARE(shownText, YearLength);
        QCOMPARE(shownTitle, ApplicationTitle());
        QCOMPARE(buttons, 1);
    }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
