#include "WindowFixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSet>
#include <QTimer>

// No command runs inside another: whatever is asked for while a Show run waits on its message, by a
// screen reader's press, a key, the clipboard or a write to a cell, is refused and leaves nothing
// queued behind.
class NestedCommandsTest : public WindowFixture {
    Q_OBJECT

private:
    static void pressAccessibly(QWidget* button)
    {
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
        access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // Everything a user or a screen reader could ask for while a message box is open.
    void askForEveryCommand()
    {
        // A button pressed through accessibility clicks a moment later, from the box's own event loop:
        // the presses below are waited for until each button has clicked.
        QObject clicks;
        QSet<QPushButton*> clicked;
        for (QPushButton* button : {form->Button1, form->Button2, form->Button3})
            connect(button, &QPushButton::clicked, &clicks, [&clicked, button] { clicked.insert(button); });
        pressAccessibly(form->Button1);
        for (int i = 0; i < 3; ++i)
            pressAccessibly(form->Button2);
        pressAccessibly(form->Button3);
        model().setData(model().index(0, 0), QStringLiteral("changed"), Qt::EditRole);
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ty\n1\t2\n"));
        table().setCurrentIndex(model().index(0, 0));
        // Every key of the table, and typing into a cell; the cell (2, 1) is off the first row and column.
        table().setFocus();
        for (const QKeySequence& key : QList<QKeySequence>{
                 QKeySequence::Paste, QKeySequence::Cut, QKeySequence(Qt::Key_Delete), QKeySequence::Undo,
                 QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                 QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                 QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::Key_F2)}) {
            for (const int row : {0, 1}) {
                table().setCurrentIndex(model().index(row, row * 2));
                QTest::keySequence(&table(), key);
            }
        }
        QTest::keyClicks(&table(), "typed");
        // The context menu opens, but offers nothing.
        QStringList offered;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions())
                    if (!action->isSeparator() && action->isEnabled())
                        offered.append(action->text());
                menu->close();
            }
        });
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  table().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(table().viewport(), &menuKey);
        // A window manager gives the window back its focus when the menu closes; offscreen, the test does.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(offered, QStringList());
        QTest::keyClicks(form->Edit1, "5");
        QTest::keyClick(form->Edit1, Qt::Key_Return);
        QTRY_COMPARE(clicked, (QSet<QPushButton*>{form->Button1, form->Button2, form->Button3}));
    }

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void nothingRunsInsideShow()
    {
        // Three rows added and one of them undone: there is a step to undo and one to redo.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        table().setFocus();
        QTest::keyClick(&table(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 4);
        QVERIFY(table().undoStack().canRedo());
        const int steps = table().undoStack().count();
        setCell(0, 0, "A");
        setCell(0, 1, "B");
        setCell(2, 1, "2010");
        setCell(0, 2, "C");
        setCell(2, 2, "20x0");
        form->Edit1->setText("10");
        int asked = 0;
        form->setMessageHandler([&](const QString& text, bool) {
            messages.append(text);
            ++asked;
            askForEveryCommand();
            return MessageAnswer::Ok;
        });

        QTest::mouseClick(form->Button3, Qt::LeftButton);

        QCOMPARE(messages, (QStringList{MessageText(catalogue::YearLengthMessage),
                                        MessageText(catalogue::YearNumberMessage)}));
        QCOMPARE(asked, 2);
        QCOMPARE(catalogue::Books.size(), std::size_t{3});
        QCOMPARE(catalogue::Books[0].Title, "A");
        QCOMPARE(catalogue::Books[2].Title, "C");
        QCOMPARE(catalogue::Books[1].Year, 2010);
        QCOMPARE(result(), QStringList{"B"});
        QCOMPARE(form->RowCount(), 4);
        QCOMPARE(cell(0, 0), QStringLiteral("A"));
        QCOMPARE(cell(2, 2), QStringLiteral("20x0"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("10"));
        QCOMPARE(cell(2, 1), QStringLiteral("2010"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x\ty\n1\t2\n"));
        QCOMPARE(table().undoStack().count(), steps);
        QVERIFY(table().undoStack().canRedo());

        // Once the run is over, the window takes commands again.
        form->setMessageHandler([&](const QString& text, bool) {
            messages.append(text);
            return MessageAnswer::Ok;
        });
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 5);
        setCell(0, 0, "changed");
        QCOMPARE(cell(0, 0), QStringLiteral("changed"));
    }

    void nothingRunsInsideTheYearsMessageNorThePasteMessage()
    {
        setCell(0, 0, "A");
        setCell(2, 0, "2010");
        form->Edit1->setText("1");
        form->setMessageHandler([&](const QString& text, bool) {
            messages.append(text);
            askForEveryCommand();
            return MessageAnswer::Ok;
        });
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(messages, QStringList{MessageText(catalogue::YearsLengthMessage)});
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("A"));
        QVERIFY(result().isEmpty());

        // The message of a paste too large holds the window the same way.
        messages.clear();
        QGuiApplication::clipboard()->setText(QString(BookTable::MaxPastedRows + 1, QLatin1Char('\n')));
        table().setFocus();
        table().setCurrentIndex(model().index(0, 0));
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("A"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
    }

    void heldEnterDoesNotStartShowAgain()
    {
        setCell(2, 0, "20");
        form->Edit1->setFocus();
        form->Edit1->setText("10");
        const auto enter = [](QWidget* widget, bool repeat) {
            QTest::simulateEvent(widget, true, Qt::Key_Return, {}, QStringLiteral("\r"), repeat);
            QTest::simulateEvent(widget, false, Qt::Key_Return, {}, QStringLiteral("\r"), repeat);
        };
        enter(form->Edit1, false);
        QCOMPARE(messages.size(), 1);
        // The repeats of the key held down reach the field once the last box has closed.
        for (int i = 0; i < 5; ++i)
            enter(form->Edit1, true);
        QCOMPARE(messages.size(), 1);
        enter(form->Edit1, false);
        QCOMPARE(messages.size(), 2);

        form->Button3->setFocus();
        enter(form->Button3, false);
        QCOMPARE(messages.size(), 3);
        enter(form->Button3, true);
        QCOMPARE(messages.size(), 3);
    }
};

BOOKLIST_TEST_MAIN(NestedCommandsTest)
#include "NestedCommandsTest.moc"
