#include "WindowFixture.h"
#include "window/find/FindBar.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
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

    // Every way of sorting, finding and replacing, while a message box is open.
    void askToSortFindAndReplace()
    {
        FindBar& bar = *form->findBar;
        QHeaderView& header = *table().horizontalHeader();
        for (int column = 0; column < BookTableModel::ColumnCount; ++column)
            for (int click = 0; click < 2; ++click)
                QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                                  QPoint(header.sectionViewportPosition(column) + 5, header.height() / 2));
        table().setFocus();
        for (const QKeySequence& key :
             QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), QKeySequence(Qt::Key_F3),
                                 QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_F)})
            QTest::keySequence(&table(), key);
        for (QWidget* field :
             {static_cast<QWidget*>(bar.findField()), static_cast<QWidget*>(bar.replacementField())}) {
            field->setFocus();
            QTest::keyClicks(field, "q");
            for (const QKeySequence& key :
                 QList<QKeySequence>{QKeySequence(Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Return),
                                     QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_F),
                                     QKeySequence(Qt::Key_Escape)})
                QTest::keySequence(field, key);
        }
        // Clicked, and pressed or toggled as a screen reader does; a press clicks a moment later.
        int clicks = 0;
        QObject counting;
        const QList<QAbstractButton*> buttons{bar.nextButton(),    bar.previousButton(),
                                              bar.replaceButton(), bar.replaceAllButton(),
                                              bar.caseOption(),    bar.wholeCellOption()};
        for (QAbstractButton* button : buttons) {
            connect(button, &QAbstractButton::clicked, &counting, [&clicks] { ++clicks; });
            QTest::mouseClick(button, Qt::LeftButton);
            QAccessibleActionInterface* actions =
                QAccessible::queryAccessibleInterface(button)->actionInterface();
            actions->doAction(button->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                    : QAccessibleActionInterface::pressAction());
        }
        QTRY_COMPARE(clicks, static_cast<int>(buttons.size()) + 4);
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

    // Sorting, finding and replacing are refused while a Show waits on its message, whichever way they
    // are asked for: header clicks, the table's keys, the find bar's keys, clicks and a screen reader's
    // presses and toggles.
    void noSortFindNorReplaceInsideShow()
    {
        fill({{"Яков", "x", "20x0", "x"}, {"Авель", "y", "2010", "x"}, {"Борис", "x", "2011", "z"}});
        FindBar& bar = *form->findBar;
        table().setFocus();
        press(Qt::Key_H, Qt::ControlModifier);
        typeText("x");
        bar.replacementField()->setFocus();
        typeText("w");
        clickCell(0, 1);
        const QList<QStringList> rows = shownRows();
        const QString status = bar.status()->text();
        QCOMPARE(status, QStringLiteral("Найдено: 5"));
        form->Edit1->setText("10");
        form->setMessageHandler([&](const QString& text, bool) {
            messages.append(text);
            askToSortFindAndReplace();
            return MessageAnswer::Ok;
        });

        QTest::mouseClick(form->Button3, Qt::LeftButton);

        QCOMPARE(messages, QStringList{YearNumber});
        QCOMPARE(shownRows(), rows);
        QCOMPARE(table().undoStack().count(), 0);
        // Where the Show left it, on the rejected year, not on a match.
        QCOMPARE(table().currentIndex(), model().index(0, 2));
        QCOMPARE(table().horizontalHeader()->sortIndicatorSection(), -1);
        QVERIFY(bar.isVisible() && bar.replacing());
        QCOMPARE(bar.findField()->text(), QStringLiteral("x"));
        QCOMPARE(bar.replacementField()->text(), QStringLiteral("w"));
        QVERIFY(!bar.caseOption()->isChecked() && !bar.wholeCellOption()->isChecked());
        // The rejected year holds a match: the count says it is the current one.
        QCOMPARE(bar.status()->text(), QStringLiteral("2 из 5"));

        // Once the Show is over, the bar works again.
        QTest::mouseClick(bar.replaceAllButton(), Qt::LeftButton);
        QCOMPARE(cell(1, 0), QStringLiteral("w"));
        QCOMPARE(cell(3, 1), QStringLiteral("w"));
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
