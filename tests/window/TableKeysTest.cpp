/*
 * Drives the book table, the years field and the result list with simulated keys, clicks and menu
 * choices, then compares cells, row counts, the clipboard and the undo stack with what should come
 * of them. Each test starts from a newly opened window and an empty clipboard, and usually fills
 * the table, selects with clickCell or selectBlock, sends a command and reads the outcome back.
 * The data-driven undo test runs one list of changes twice, by keys and by menu, against the four
 * books the helper keeps. Row counts include the header, so a table of one book counts 2. Keys go
 * to whichever widget has the focus, so the order of clicks, focus changes and key presses matters
 * throughout.
 */
#include "WindowFixture.h"
#include "window/text/ShownText.h"

#include <QClipboard>
#include <QLine>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>

#include <map>

// The clipboard, Delete and Enter as people use them on a table, with the real clipboard.
class TableKeysTest : public WindowFixture {
    Q_OBJECT

private:
    // The entries of a widget's context menu, read from the menu as it opens; "-" for a separator.
    static QStringList contextMenu(QAbstractScrollArea* widget)
    {
        // The list is filled by reference from the timer's lambda, so it must still exist when the
        // timer fires. That holds because the menu runs its own event loop inside sendEvent: the
        // zero timer queued beforehand fires in that loop, before this function returns.
        QStringList entries;
        QTimer::singleShot(0, [&] {
            // When no menu has opened the list stays empty, and the caller's comparison fails
            // instead of a null pointer being followed.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            // Disabled entries are read as well, and a shortcut shown in the text stays in it
            // after a tab.
            for (const QAction* action : menu->actions())
                entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            // Closing the menu ends its event loop and lets sendEvent return; left open, it would
            // hold the test here.
            menu->close();
        });
        // The event is delivered to the viewport, the child that receives such events in a scroll
        // area, while the global position is worked out from the outer widget.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(widget->viewport(), &event);
        return entries;
    }
    // Four books with a text of its own in every cell, so that a cell written to the wrong place shows.
    static const QList<QStringList>& fourBooks()
    {
        // Built once and kept for the whole run, so the data function and the test that uses its
        // rows compare against the same list, and the returned reference stays valid.
        static const QList<QStringList> books{{"Идиот", "Достоевский", "1869", "Русский вестник"},
                                              {"Обломов", "Гончаров", "1859", "Отечественные записки"},
                                              {"Нос", "Гоголь", "1836", "Современник"},
                                              {"Дар", "Набоков", "1938", "Современные записки"}};
        return books;
    }
    // Finds an action of the table by its exact text, given without a shortcut. The result is null
    // when nothing matches, and callers use it unchecked, so a renamed entry stops the test at
    // that point.
    QAction* menuEntry(const QString& text) const
    {
        for (QAction* action : table().actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Selects the block from one cell to another as a user does, with a click and a Shift+click.
    void selectBlock(int fromColumn, int fromRow, int toColumn, int toRow)
    {
        // The plain click sets the corner the block is anchored at, and the Shift+click extends it
        // to the other one, so the corners may come in either order. Cells are named column first
        // here and in cell(), whereas model().index() takes the row first.
        clickCell(fromColumn, fromRow);
        clickCell(toColumn, toRow, Qt::ShiftModifier);
    }

private slots:
    void init()
    {
        openWindow();
        // Tests compare the clipboard even after commands that should not touch it, so text left
        // by an earlier test would make them fail.
        clipboard().clear();
    }
    void cleanup() { closeWindow(); }

    void copiedRangePastesBackIntoTheSameCells()
    {
        // The copied block starts at column 1, so the middle row gives it a line break, quotes and
        // an empty cell. Column 0 and the third row lie outside and show whether the commands keep
        // to the block.
        fill({{"Война и мир", "Толстой", "1869", "Русский вестник"},
              {"tab\there", "line\nbreak", "\"quoted\"", ""},
              {"c", "d", "e", "f"}});
        selectBlock(1, 0, 3, 1);
        press(Qt::Key_C, Qt::ControlModifier);
        // Cells are separated by tabs and each row ends with a newline. A cell with a line break
        // is put in quotes; one with quotes has them doubled inside an outer pair, so "quoted"
        // comes out with three on either side. The empty last cell leaves nothing between its tab
        // and the newline.
        QCOMPARE(clipboard().text(),
                 QStringLiteral("Толстой\t1869\tРусский вестник\n\"line\nbreak\"\t\"\"\"quoted\"\"\"\t\n"));

        selectBlock(1, 0, 3, 1);
        press(Qt::Key_Delete);
        QCOMPARE(cell(1, 0), QString());
        QCOMPARE(cell(2, 1), QString());
        // The neighbour to the left of the block and the one below it must survive the clearing.
        QCOMPARE(cell(0, 0), QStringLiteral("Война и мир"));
        QCOMPARE(cell(1, 2), QStringLiteral("d"));

        // One cell is enough as the target: the two rows by three columns on the clipboard spread
        // right and down from it, back over the cells just cleared.
        clickCell(1, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(cell(1, 0), QStringLiteral("Толстой"));
        QCOMPARE(cell(3, 0), QStringLiteral("Русский вестник"));
        QCOMPARE(cell(1, 1), QStringLiteral("line\nbreak"));
        QCOMPARE(cell(2, 1), QStringLiteral("\"quoted\""));
        QCOMPARE(cell(3, 1), QString());
        // Three books and the header: the pasted block fits, so no row is added.
        QCOMPARE(form->RowCount(), 4);
    }

    void aTitleWithLineBreaksIsOneResultEntry()
    {
        // Quoted cells may hold line breaks of every kind; the years keep the titles apart from the rest.
        clipboard().setText(QStringLiteral("\"Часть\rпервая\"\t\t2010\t\n"
                                           "Старая\t\t1990\t\n"
                                           "\"Два\r\nслова\"\t\t2011\t\n"
                                           "\"Конец\nстроки\n\"\t\t2012\t\n"));
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        show("10");
        QVERIFY(messages.isEmpty());
        // The kind of break in each title is kept as pasted: a lone carriage return, a pair, and
        // line feeds, one of them at the very end. The title of 1990 is left out for the value 10.
        QCOMPARE(result(), (QStringList{"Часть\rпервая", "Два\r\nслова", "Конец\nстроки\n"}));

        // Each line break is drawn as a mark, a carriage return and line feed as one.
        const QAbstractItemModel& listed = *form->Label1->model();
        QCOMPARE(listed.index(0, 0).data().toString(), QStringLiteral("Часть↵первая"));
        QCOMPARE(listed.index(1, 0).data().toString(), QStringLiteral("Два↵слова"));
        QCOMPARE(listed.index(2, 0).data().toString(), QStringLiteral("Конец↵строки↵"));

        // The copy keeps each title whole, quoted where it holds a break, and pastes back as it was.
        QListView& list = *form->Label1;
        list.setFocus();
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_C, Qt::ControlModifier);
        // Unlike the table's copy, the list's puts a newline only between titles and none after
        // the last. The final line feed here belongs to the third title and stands inside its
        // quotes.
        QCOMPARE(clipboard().text(),
                 QStringLiteral("\"Часть\rпервая\"\n\"Два\r\nслова\"\n\"Конец\nстроки\n\""));
        clickCell(3, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(cell(3, 0), QStringLiteral("Часть\rпервая"));
        QCOMPARE(cell(3, 1), QStringLiteral("Два\r\nслова"));
        QCOMPARE(cell(3, 2), QStringLiteral("Конец\nстроки\n"));
        // Four rows came from the first paste, so this cell exists. It stays empty because the
        // break that ends the last title is not taken for a further row.
        QCOMPARE(cell(3, 3), QString());
    }

    void spreadsheetTextLandsAsTheSpreadsheetShowsIt()
    {
        // Two rows of five columns, the last line ended as spreadsheets end it.
        clipboard().setText(QStringLiteral("\"Мастер\tи Маргарита\"\tБулгаков\t1967\tМосква\textra\r\n"
                                           "\"Сказал \"\"нет\"\"\"\t\"два\nстроки\"\t2001\tАСТ\textra\r\n"));
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 3); // one row added at the bottom, as Add row does
        // The tab is inside quotes, so it belongs to the title and does not start a new cell;
        // otherwise the author and the year would each move one column right.
        QCOMPARE(cell(0, 0), QStringLiteral("Мастер\tи Маргарита"));
        QCOMPARE(cell(3, 0), QStringLiteral("Москва"));
        QCOMPARE(cell(0, 1), QStringLiteral("Сказал \"нет\""));
        QCOMPARE(cell(1, 1), QStringLiteral("два\nстроки"));
        // The fifth value of each line has no column to go to and is dropped; a paste may add rows
        // but never columns here.
        QCOMPARE(table().model()->columnCount(), 4);

        // A paste that starts further right drops what falls past the last column.
        clipboard().setText(QStringLiteral("x\ty\tz"));
        clickCell(3, 1);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(cell(3, 1), QStringLiteral("x"));
        // What falls off the right edge is not carried back into earlier columns: the year beside
        // the target is as it was.
        QCOMPARE(cell(2, 1), QStringLiteral("2001"));
        QCOMPARE(form->RowCount(), 3);

        // The value 99 reaches back far enough to list 1967 as well as 2001, so the titles of both
        // pasted rows can be checked in the result, tab and quotes included.
        show("99");
        QVERIFY(messages.isEmpty());
        QCOMPARE(result(), (QStringList{"Мастер\tи Маргарита", "Сказал \"нет\""}));
    }

    void pasteOfTooManyRowsWritesNothing()
    {
        fill({{"keep", "", "", ""}});
        QString huge;
        // The loop includes its upper bound and so makes 100 001 lines, one more than may be
        // pasted.
        for (int row = 0; row <= 100'000; ++row)
            huge += QStringLiteral("t\ta\t2000\tp\n");
        clipboard().setText(huge);
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.front().contains(QStringLiteral("100 000")));
        QCOMPARE(cell(0, 0), QStringLiteral("keep"));
        // The refusal comes before anything is written: neither the first cell nor the row count
        // has changed.
        QCOMPARE(form->RowCount(), 2);

        // The largest paste allowed goes through whole.
        huge.chop(QStringLiteral("t\ta\t2000\tp\n").size());
        // With one line cut off, exactly 100 000 remain. The current cell is still the first one,
        // so the paste needs no new click.
        clipboard().setText(huge);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages.size(), 1);
        // The 100 000 pasted rows and the header. The first pasted row replaces the one that held
        // "keep", so 99 999 rows are added.
        QCOMPARE(form->RowCount(), 100'001);
        QCOMPARE(cell(2, 99'999), QStringLiteral("2000"));
    }

    void keysInAnOpenEditorStayWithTheEditor()
    {
        fill({{"abc", "", "", ""}});
        clipboard().setText(QStringLiteral("x\ty"));
        clickCell(0, 0);
        press(Qt::Key_F2);
        QVERIFY(editing());
        // Step by step: the paste at the end turns "abc" into "abcx\ty", then Home and Delete take
        // off the first letter and leave "bcx\ty". Had the table taken the keys, the paste would
        // have spilled into the next cell and Delete would have cleared the whole one.
        press(Qt::Key_End);
        press(Qt::Key_V, Qt::ControlModifier);
        press(Qt::Key_Home);
        press(Qt::Key_Delete);
        press(Qt::Key_Return);
        QCOMPARE(cell(0, 0), QStringLiteral("bcx\ty"));
        QCOMPARE(cell(1, 0), QString());
    }

    void enterInTheYearsFieldShows()
    {
        fill({{"Книга", "", "2010", ""}});
        QTest::mouseClick(form->Edit1, Qt::LeftButton);
        typeText("10");
        // Return is pressed in the field itself and no button is clicked, so the result can only
        // come from the key.
        press(Qt::Key_Return);
        QCOMPARE(result(), QStringList{"Книга"});
    }

    // The titles are copied whole and in the list's order, the last one too, by keys and by the
    // result's own menu; a long title is drawn in part but copied whole.
    void resultCopiesTheSelectedTitles()
    {
        // Longer than the list draws, with an ending that only a copy of the whole title can
        // contain.
        const QString longTitle = QString(MaxShownCharacters + 50, QChar(u'ж')) + QStringLiteral(" конец");
        fill({{"Альфа", "", "2010", ""},
              {"Бета", "", "1990", ""},
              {longTitle, "", "2011", ""},
              {"Гамма", "", "2012", ""},
              {"Омега", "", "2013", ""}});
        show("10");
        QCOMPARE(result(), (QStringList{"Альфа", longTitle, "Гамма", "Омега"}));
        QListView& list = *form->Label1;
        list.setFocus();
        // Rows are those of the result, not of the table: the book of 1990 is not listed, so row 1
        // is the long title and row 3 the last one.
        const auto titleAt = [&](int row) { return list.visualRect(list.model()->index(row, 0)).center(); };
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, titleAt(3));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, titleAt(0));
        press(Qt::Key_C, Qt::ControlModifier);
        // The last title was clicked first and the first one added with Ctrl, yet the copy follows
        // the order of the list.
        QCOMPARE(clipboard().text(), QStringLiteral("Альфа\nОмега"));

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, titleAt(1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, titleAt(3));
        chooseFromMenu(&list, QStringLiteral("Копировать"));
        QCOMPARE(clipboard().text(), longTitle + QStringLiteral("\nГамма\nОмега"));

        const QString all = QStringLiteral("Альфа\n") + longTitle + QStringLiteral("\nГамма\nОмега");
        // Only one title is selected before the menu's entry is chosen, so a copy of all four
        // shows that the entry itself extended the selection.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, titleAt(2));
        chooseFromMenu(&list, QStringLiteral("Выделить всё"));
        chooseFromMenu(&list, QStringLiteral("Копировать"));
        QCOMPARE(clipboard().text(), all);
        // The keys must produce the same text as the menu just did; without clearing, the
        // comparison could pass on what the menu left behind.
        clipboard().clear();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, titleAt(0));
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard().text(), all);
    }

    void clearedAndPastedCellsAreRedrawn()
    {
        fill({{"a", "b", "c", "d"}, {"e", "f", "g", "h"}});
        // Views repaint cells on this signal, so a change written without it could be stored
        // correctly and still look unchanged on screen.
        QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
        // True when at least one recorded signal has the cell inside its range, bounds included.
        // The model may therefore report a block as one range or cell by cell.
        const auto redrawn = [&](int column, int row) {
            for (const QList<QVariant>& signal : std::as_const(changed)) {
                const auto from = signal[0].toModelIndex();
                const auto to = signal[1].toModelIndex();
                if (from.row() <= row && row <= to.row() && from.column() <= column && column <= to.column())
                    return true;
            }
            return false;
        };
        selectBlock(1, 0, 2, 1);
        press(Qt::Key_Delete);
        QVERIFY(redrawn(1, 0) && redrawn(2, 1));
        // The clearing has already reported column 2 of the second row, so its signals must go
        // before the paste is judged by its own.
        changed.clear();
        clipboard().setText(QStringLiteral("x\ty\n"));
        clickCell(2, 1);
        press(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(redrawn(2, 1) && redrawn(3, 1));
    }

    void pasteLandsAtTheTopLeftOfTheSelectedBlock()
    {
        fill({{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i", "j", "k", "l"}});
        clipboard().setText(QStringLiteral("X\tY\n"));
        // A block dragged from the bottom right up.
        selectBlock(2, 2, 1, 1);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(cell(1, 1), QStringLiteral("X"));
        QCOMPARE(cell(2, 1), QStringLiteral("Y"));
        // The clipboard holds one row and the selected block two. The paste is not repeated to
        // fill the block, so the second row keeps its text.
        QCOMPARE(cell(1, 2), QStringLiteral("j"));

        // One empty cell copied and pasted clears the cell it lands on.
        clickCell(3, 2);
        press(Qt::Key_Delete);
        press(Qt::Key_C, Qt::ControlModifier);
        // A single empty cell is copied as a bare newline, not as an empty text, and so there is
        // still one row with one empty cell to paste.
        QCOMPARE(clipboard().text(), QStringLiteral("\n"));
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(cell(0, 0), QString());
        QCOMPARE(cell(1, 0), QStringLiteral("b"));
        QCOMPARE(form->RowCount(), 4);
    }

    void ctrlTabLeavesTheTableBothWays()
    {
        clickCell(1, 0);
        press(Qt::Key_Tab);
        // Tab alone only moves on to the next cell, from column 1 to column 2; it takes Ctrl to
        // leave the table.
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex().column(), 2);
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->Button3);

        clickCell(0, 0);
        // With Shift held, Tab arrives as the separate key Backtab, so that is the key to send for
        // the way back.
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->Button2);

        // Also from a cell being edited, which keeps what was typed.
        clickCell(0, 0);
        typeText("Книга");
        QVERIFY(editing());
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->Button3);
        QCOMPARE(cell(0, 0), QStringLiteral("Книга"));
        // Leaving the cell commits the typed text exactly once: a second commit as the editor
        // closes would show up as a second step.
        QCOMPARE(table().undoStack().count(), 1);
    }

    void everyChangeOfTheTableUndoesAndRedoes()
    {
        fill({{"a", "b", "c", "d"}});
        // The count of steps below has to start from nothing.
        table().undoStack().clear();
        const auto undo = [] { press(Qt::Key_Z, Qt::ControlModifier); };
        const auto redo = [] { press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };

        // A finished cell edit is one step, however many keys it took.
        clickCell(0, 0);
        press(Qt::Key_F2);
        press(Qt::Key_End);
        typeText("xyz");
        press(Qt::Key_Return);
        QCOMPARE(cell(0, 0), QStringLiteral("axyz"));
        QCOMPARE(table().undoStack().count(), 1);
        undo();
        QCOMPARE(cell(0, 0), QStringLiteral("a"));
        redo();
        QCOMPARE(cell(0, 0), QStringLiteral("axyz"));

        // Delete clears, Add row and Delete row change the rows; each is one step.
        selectBlock(1, 0, 2, 0);
        press(Qt::Key_Delete);
        QCOMPARE(cell(1, 0), QString());
        undo();
        QCOMPARE(cell(1, 0), QStringLiteral("b"));
        QCOMPARE(cell(2, 0), QStringLiteral("c"));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 1);
        // The click may have moved the focus to the button, while the undo keys are meant for the
        // table.
        table().setFocus();
        undo();
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(3, 0), QStringLiteral("d"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 3);
        table().setFocus();
        undo();
        QCOMPARE(form->RowCount(), 2);
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 3);

        // A paste that adds rows comes undone whole: its cells and the row count.
        clipboard().setText(QStringLiteral("p\tq\nr\ts\nt\tu\nv\tw\n"));
        // The table shows two rows here and the text has four, so the paste overwrites both and
        // adds two: four rows and the header make 5.
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 5);
        QCOMPARE(cell(1, 3), QStringLiteral("w"));
        undo();
        QCOMPARE(form->RowCount(), 3);
        QCOMPARE(cell(0, 0), QStringLiteral("axyz"));
        QCOMPARE(cell(1, 1), QString());
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(cell(0, 3), QString()); // the undone paste left nothing in the store
        // Add row was clicked after the paste had been undone, so it took the place of the paste
        // among the steps. Undo, redo and undo again now concern that added row alone.
        table().setFocus();
        undo();
        redo();
        undo();

        // The undo steps are also in the context menu.
        QCOMPARE(menuEntry(QStringLiteral("Отменить"))->isEnabled(), true);
        // The next step back is the earlier Add row, the one Ctrl+Y brought back, so the count
        // falls from 3 to 2. The filled row above it stays.
        menuEntry(QStringLiteral("Отменить"))->trigger();
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(3, 0), QStringLiteral("d"));
    }

    void eachChangeUndoesAndRedoesWhole_data()
    {
        // A table menu entry, a button, or "typing", ended by `key` or else by a click on the second cell.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("byMenu");  // the command, undo and redo from the context menu, not by keys
        // The line's points serve as cells, x for the column and y for the row: {3, 1, 2, 0} goes
        // from the fourth cell of the second row to the third cell of the first.
        QTest::addColumn<QLine>("select"); // a click on the first cell, a Shift+click on the second
        QTest::addColumn<QString>("pasteText");
        QTest::addColumn<QList<QStringList>>("after");
        QTest::addColumn<QString>("clipboardAfter");

        const QList<QStringList>& books = fourBooks();
        const QStringList empty{"", "", "", ""};
        const QString cut = QStringLiteral("Вырезать");
        const QString paste = QStringLiteral("Вставить");
        const QString clear = QStringLiteral("Очистить");
        const QString insert = QStringLiteral("Вставить строку");
        const QString remove = QStringLiteral("Удалить строки");
        const QString pasted = QStringLiteral("x1\ty1\nx2\ty2\nx3\ty3\n");
        // Builds the expected table from a copy of the four books with one change applied, so each
        // case states only what differs and the shared list stays as it is.
        const auto with = [&](const std::function<void(QList<QStringList>&)>& change) {
            QList<QStringList> rows = books;
            change(rows);
            return rows;
        };
        // The cases are kept in a list first, since each is added as two test rows.
        struct Case {
            const char* name;
            QString command;
            QKeySequence key;
            QLine select;
            QString pasteText;
            QList<QStringList> after;
            QString clipboardAfter;
        };
        const QList<Case> cases{
            {"edit of a cell off the diagonal",
             "typing",
             QKeySequence(Qt::Key_Return),
             {3, 1, 3, 1},
             {},
             with([](auto& rows) { rows[1][3] = "Нива"; }),
             {}},
            {"edit ended by a click on another cell",
             "typing",
             {},
             {2, 0, 1, 3},
             {},
             with([](auto& rows) { rows[0][2] = "Нива"; }),
             {}},
            {"edit of the last row ended by Tab",
             "typing",
             QKeySequence(Qt::Key_Tab),
             {0, 3, 0, 3},
             {},
             with([](auto& rows) { rows[3][0] = "Нива"; }),
             {}},
            {"paste of 3 rows by 2 columns that adds a row",
             paste,
             QKeySequence::Paste,
             {1, 2, 1, 2},
             pasted,
             with([&](auto& rows) {
                 // The paste starts at column 1 of the third row. Two of its rows overwrite
                 // columns 1 and 2 of the last two books; the third needs a new row, whose first
                 // and last cells stay empty.
                 rows[2][1] = "x1";
                 rows[2][2] = "y1";
                 rows[3][1] = "x2";
                 rows[3][2] = "y2";
                 rows.append({"", "x3", "y3", ""});
             }),
             pasted},
            {"clear of a block dragged up to the first row",
             clear,
             QKeySequence(Qt::Key_Delete),
             {3, 1, 2, 0},
             {},
             with([](auto& rows) { rows[0][2] = rows[0][3] = rows[1][2] = rows[1][3] = ""; }),
             {}},
            {"cut of a block down to the last row",
             cut,
             QKeySequence::Cut,
             {0, 2, 1, 3},
             {},
             with([](auto& rows) { rows[2][0] = rows[2][1] = rows[3][0] = rows[3][1] = ""; }),
             "Нос\tГоголь\nДар\tНабоков\n"},
            {"Add row", "Добавить строку", {}, {}, {}, with([&](auto& rows) { rows.append(empty); }), {}},
            {"Delete row", "Удалить строку", {}, {}, {}, with([](auto& rows) { rows.removeLast(); }), {}},
            {"row inserted at the first row",
             insert,
             QKeySequence(Qt::CTRL | Qt::Key_Plus),
             {2, 0, 2, 0},
             {},
             with([&](auto& rows) { rows.insert(0, empty); }),
             {}},
            {"row inserted at the last row by Ctrl+=",
             insert,
             QKeySequence(Qt::CTRL | Qt::Key_Equal),
             {1, 3, 1, 3},
             {},
             with([&](auto& rows) { rows.insert(3, empty); }),
             {}},
            {"one row removed in the middle",
             remove,
             QKeySequence(Qt::CTRL | Qt::Key_Minus),
             {2, 1, 2, 1},
             {},
             with([](auto& rows) { rows.removeAt(1); }),
             {}},
            {"rows removed from the first row",
             remove,
             QKeySequence(Qt::CTRL | Qt::Key_Minus),
             {1, 0, 2, 1},
             {},
             with([](auto& rows) { rows.remove(0, 2); }),
             {}},
            {"rows removed down to the last row",
             remove,
             QKeySequence(Qt::CTRL | Qt::Key_Minus),
             {3, 3, 2, 2},
             {},
             with([](auto& rows) { rows.remove(2, 2); }),
             {}},
            {"every row removed", remove, QKeySequence(Qt::CTRL | Qt::Key_Minus), {0, 0, 3, 3}, {}, {}, {}},
        };
        for (const Case& c : cases) {
            // Typing and the two buttons are carried out alike in both runs; for them the flag
            // changes only how undo and redo are given.
            for (const bool byMenu : {false, true})
                QTest::addRow("%s, by %s", c.name, byMenu ? "the menu" : "keys")
                    << c.command << c.key << byMenu << c.select << c.pasteText << c.after << c.clipboardAfter;
        }
    }

    // Each kind of change is one step: undone, the table is as before, all of it; redone, as after.
    // Both sides are checked: what the clipboard holds, and what the menu offers once there is
    // nothing left to undo or to redo.
    void eachChangeUndoesAndRedoesWhole()
    {
        QFETCH(QString, command);
        QFETCH(QKeySequence, key);
        QFETCH(bool, byMenu);
        QFETCH(QLine, select);
        QFETCH(QString, pasteText);
        QFETCH(QList<QStringList>, after);
        QFETCH(QString, clipboardAfter);
        const QList<QStringList>& before = fourBooks();
        fill(before);
        // Filling must leave no steps behind, or the count of one after the command would say
        // nothing about the command.
        QVERIFY(!table().undoStack().canUndo());
        if (!pasteText.isEmpty())
            clipboard().setText(pasteText);
        // Entries expected after the command whatever the undo state, in menu order and without
        // separators or shortcuts. Undo or redo is put in front of them below, depending on which
        // one should be on offer.
        const QStringList everything{"Вырезать",
                                     "Копировать",
                                     "Вставить",
                                     "Очистить",
                                     "Вставить строку",
                                     "Удалить строки",
                                     "Следующий неверный год",
                                     "Предыдущий неверный год",
                                     "Сортировать по возрастанию",
                                     "Сортировать по убыванию",
                                     "Найти",
                                     "Заменить",
                                     "Найти далее",
                                     "Найти ранее"};

        if (command == QStringLiteral("typing")) {
            // The click only makes the cell current. The first typed letter opens the editor, and
            // the typed word replaces the old text instead of being added to it.
            clickCell(select.x1(), select.y1());
            typeText(QStringLiteral("Нива"));
            if (key.isEmpty())
                clickCell(select.x2(), select.y2());
            else
                QTest::keySequence(QApplication::focusWidget(), key);
            // Qt may queue the commit of an edit behind the key that ends it, so pending events
            // have to run before the cells are read.
            QCoreApplication::processEvents();
        } else if (command == form->Button1->text() || command == form->Button2->text()) {
            // The button is recognised by its caption, so the command text in the case must match
            // the caption exactly.
            QTest::mouseClick(command == form->Button1->text() ? form->Button1 : form->Button2,
                              Qt::LeftButton);
        } else {
            // For a case on a single cell both corners are the same, and the Shift+click leaves
            // just that cell selected.
            selectBlock(select.x1(), select.y1(), select.x2(), select.y2());
            if (byMenu)
                chooseFromMenu(&table(), command);
            else
                QTest::keySequence(&table(), key);
        }
        QCOMPARE(shownRows(), after);
        QCOMPARE(clipboard().text(), clipboardAfter);
        QCOMPARE(table().undoStack().count(), 1);

        table().setFocus();
        const auto undo = [&] {
            if (!byMenu)
                QTest::keySequence(&table(), QKeySequence::Undo);
            else
                chooseFromMenu(&table(), QStringLiteral("Отменить"));
        };
        // Redo has two shortcuts and both are tried, so the key is a parameter; by the menu it is
        // not used.
        const auto redo = [&](QKeySequence redoKey) {
            if (!byMenu)
                QTest::keySequence(&table(), redoKey);
            else
                chooseFromMenu(&table(), QStringLiteral("Повторить"));
        };
        undo();
        QCOMPARE(shownRows(), before);
        // After the only step is undone the menu offers redo and no undo. The undo that follows
        // has nothing left to act on and must leave the table alone.
        QCOMPARE(chooseFromMenu(&table()), QStringList{"Повторить"} + everything);
        undo();
        QCOMPARE(shownRows(), before);

        redo(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(shownRows(), after);
        QCOMPARE(chooseFromMenu(&table()), QStringList{"Отменить"} + everything);
        // The same at the other end: everything is already redone, so another redo must change
        // nothing.
        redo(QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(shownRows(), after);
        undo();
        QCOMPARE(shownRows(), before);
        redo(QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(shownRows(), after);
        // The clipboard is not part of a step: undoing and redoing a cut or a paste leaves its
        // text in place.
        QCOMPARE(clipboard().text(), clipboardAfter);
    }

    // The scroll bar a paste brings is there when the table is first painted after it, which is then
    // not painted again for it.
    void aPasteThatBringsTheScrollBarPaintsTheTableOnce()
    {
        fill({{"a", "b", "1999", "c"}});
        QVERIFY(!table().verticalScrollBar()->isVisible());
        QString rows;
        // Far more rows than fit in the window, so the scroll bar has to appear. Both places
        // marked %1 in a line take the same number.
        for (int row = 0; row < 200; ++row)
            rows += QStringLiteral("Книга %1\tАвтор %1\t2010\tИздательство\n").arg(row);
        clipboard().setText(rows);
        // Counts paint events by widget. Returning false passes each event on, so the widgets are
        // painted as usual while being watched.
        struct PaintCounter : QObject {
            std::map<QObject*, int> paints;
            bool eventFilter(QObject* object, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    ++paints[object];
                return false;
            }
        } counter;
        // A paint asked of the years field now comes in a pass of the window that paints all it was
        // asked to before, by the events and zero timers queued before it as well: once the field is
        // painted, nothing asked so far is left to paint.
        QWidget* const later = form->Edit1;
        later->installEventFilter(&counter);
        const auto paintedSoFar = [&] {
            // The count is taken before the update is requested, so only a later paint ends the
            // wait. After five seconds without one the result is false and the check around the
            // call fails.
            const int before = counter.paints[later];
            later->update();
            return QTest::qWaitFor([&] { return counter.paints[later] > before; }, 5000);
        };
        clickCell(0, 0);
        QVERIFY(paintedSoFar()); // the click's paints are done
        QWidget* const painted[] = {&table(), table().viewport(), table().verticalScrollBar()};
        // The counters go on only once the click's own painting is over; any earlier and those
        // paints would be added to the paste's.
        for (QWidget* widget : painted)
            widget->installEventFilter(&counter);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(cell(0, 199), QStringLiteral("Книга 199"));
        // Painted, and a second paint the paste asked for would have come by the field's.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints[table().verticalScrollBar()] > 0, 5000);
        QVERIFY(paintedSoFar());
        QVERIFY(table().verticalScrollBar()->isVisible());
        for (QWidget* widget : painted)
            QCOMPARE(counter.paints[widget], 1);
    }

    void undoOfAPasteOverAHundredThousandRows()
    {
        fill({{"keep", "", "", ""}});
        QString rows;
        for (int row = 0; row < BookTable::MaxPastedRows; ++row)
            rows += QStringLiteral("t%1\ta\t2000\tp\n").arg(row);
        clipboard().setText(rows);
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), BookTable::MaxPastedRows + 1);
        // The last row of a paste of MaxPastedRows lines, written out for a limit of 100 000: the
        // number and the text must follow if the limit changes.
        QCOMPARE(cell(0, 99'999), QStringLiteral("t99999"));
        press(Qt::Key_Z, Qt::ControlModifier);
        // One step takes back all the added rows along with the overwritten first one.
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("keep"));
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(cell(0, 99'999), QStringLiteral("t99999"));
    }

    void rowsInsertedAndRemovedInTheMiddle()
    {
        fill({{"1", "", "", ""}, {"2", "", "", ""}, {"3", "", "", ""}, {"4", "", "", ""}});
        clickCell(0, 1);
        press(Qt::Key_Plus, Qt::ControlModifier);
        // The new row goes in above the current one, so the rows read 1, empty, 2, 3, 4, and with
        // the header make 6. The current cell then stands in the empty row.
        QCOMPARE(form->RowCount(), 6);
        QCOMPARE(cell(0, 1), QString());
        QCOMPARE(cell(0, 2), QStringLiteral("2"));
        QCOMPARE(table().currentIndex().row(), 1);

        // The block covers two columns only, but the command removes the whole rows it touches,
        // those of 2 and 3. That leaves 1, empty and 4.
        selectBlock(0, 2, 1, 3);
        press(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 4);
        QCOMPARE(cell(0, 0), QStringLiteral("1"));
        QCOMPARE(cell(0, 1), QString());
        QCOMPARE(cell(0, 2), QStringLiteral("4"));

        // Rows below move up, the stored ones too: Delete row then Add row still brings back the
        // bottom row, and Add row after a removal in the middle shows what was stored below.
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 3);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(cell(0, 2), QStringLiteral("4"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // The second Add row goes past what is stored and shows an empty row: the removal left no
        // copy of the old bottom rows behind.
        QCOMPARE(cell(0, 3), QString());

        table().setFocus();
        press(Qt::Key_Z, Qt::ControlModifier); // Add row
        press(Qt::Key_Z, Qt::ControlModifier); // Add row
        press(Qt::Key_Z, Qt::ControlModifier); // Delete row
        press(Qt::Key_Z, Qt::ControlModifier); // the removal
        // Four undos bring back the table as it was after the insertion: five rows and the header,
        // with 2 and 3 below the empty row again.
        QCOMPARE(form->RowCount(), 6);
        QCOMPARE(cell(0, 2), QStringLiteral("2"));
        QCOMPARE(cell(0, 3), QStringLiteral("3"));
        press(Qt::Key_Z, Qt::ControlModifier); // the insertion
        QCOMPARE(form->RowCount(), 5);
        QCOMPARE(cell(0, 1), QStringLiteral("2"));
    }

    void contextMenusOfferTheCommandsInRussianWithTheirShortcuts()
    {
        // Nothing has been changed in the new window, yet undo and redo are expected in the list,
        // because the helper reads entries whether they are enabled or not.
        QCOMPARE(contextMenu(&table()), (QStringList{"Отменить\tCtrl+Z",
                                                     "Повторить\tCtrl+Shift+Z",
                                                     "-",
                                                     "Вырезать\tCtrl+X",
                                                     "Копировать\tCtrl+C",
                                                     "Вставить\tCtrl+V",
                                                     "Очистить\tDel",
                                                     "-",
                                                     "Вставить строку\tCtrl++",
                                                     "Удалить строки\tCtrl+-",
                                                     "-",
                                                     "Следующий неверный год\tF8",
                                                     "Предыдущий неверный год\tShift+F8",
                                                     "-",
                                                     "Сортировать по возрастанию\tCtrl+Shift+A",
                                                     "Сортировать по убыванию\tCtrl+Shift+D",
                                                     "-",
                                                     "Найти\tCtrl+F",
                                                     "Заменить\tCtrl+H",
                                                     "Найти далее\tF3",
                                                     "Найти ранее\tShift+F3"}));
        QCOMPARE(contextMenu(form->Label1), (QStringList{"Копировать\tCtrl+C", "Выделить всё\tCtrl+A"}));
    }

    void aCutTitleShowsWholeInItsToolTip()
    {
        const QString title = QStringLiteral("Приключения Тома Сойера и Гекльберри Финна");
        fill({{title, "Твен", "", ""}});
        const QRect titleCell = table().visualRect(model().index(0, 0));
        // Sends the event that resting the pointer would cause, so the test need not wait for the
        // hover delay. The cell's centre is given in viewport coordinates and again in screen
        // coordinates.
        QHelpEvent help(QEvent::ToolTip, titleCell.center(),
                        table().viewport()->mapToGlobal(titleCell.center()));
        QApplication::sendEvent(table().viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().contains(title));

        // A text that fits needs no tool tip.
        const QRect authorCell = table().visualRect(model().index(0, 1));
        QHelpEvent fits(QEvent::ToolTip, authorCell.center(),
                        table().viewport()->mapToGlobal(authorCell.center()));
        QApplication::sendEvent(table().viewport(), &fits);
        // A tool tip may take a moment to go away after it is dismissed, so the check is repeated
        // until it has.
        QTRY_VERIFY(!QToolTip::isVisible());
    }
};

// The class is declared in a source file with Q_OBJECT, so the moc output has to be included after
// it, as the next line does; without it the meta-object code would be undefined at link time.
BOOKLIST_TEST_MAIN(TableKeysTest)
#include "TableKeysTest.moc"
