#include "WindowFixture.h"
#include "window/Marks.h"
#include "window/MessageBox.h"

#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>

// Switching accessibility on needs the platform's own switch: it is what a screen reader flips.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

// One event the window sent to assistive technology, with what its object said at that moment.
struct Heard {
    QAccessible::Event type;
    QString name;
    QString description;
    QString className;
};

QList<Heard>& Events()
{
    static QList<Heard> events;
    return events;
}

void Record(QAccessibleEvent* event)
{
    QAccessibleInterface* source = event->accessibleInterface();
    Events().append({event->type(), source != nullptr ? source->text(QAccessible::Name) : QString(),
                     source != nullptr ? source->text(QAccessible::Description) : QString(),
                     event->object() != nullptr ? event->object()->metaObject()->className() : ""});
}

} // namespace

// What a screen reader is told, through the accessibility events the window sends with real keys.
class AccessibilityTest : public WindowFixture {
    Q_OBJECT

private:
    // The name the last focus event carried.
    static QString lastFocus()
    {
        QCoreApplication::processEvents();
        for (auto event = Events().crbegin(); event != Events().crend(); ++event)
            if (event->type == QAccessible::Focus)
                return event->name;
        return {};
    }
    // Lets queued announcements go out, then gives the focus events sent since the last call.
    static QStringList focusEvents()
    {
        QCoreApplication::processEvents();
        QStringList names;
        for (const Heard& event : std::as_const(Events()))
            if (event.type == QAccessible::Focus)
                names.append(event.name);
        Events().clear();
        return names;
    }
    QAccessibleInterface* cellInterface(int dataRow, int column) const
    {
        return QAccessible::queryAccessibleInterface(&table())->tableInterface()->cellAt(dataRow, column);
    }
    // Three books with distinct texts; the second has no publisher.
    void fillThreeBooks()
    {
        model().setDataRowCount(3);
        const QList<QStringList> books{{"Мастер и Маргарита", "Булгаков", "1966", "Посев"},
                                       {"Пикник на обочине", "Стругацкие", "1972", ""},
                                       {"Чевенгур", "Платонов", "1988", "Советский писатель"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                setCell(column, row, books[row][column]);
    }
    // Puts the keyboard focus into the table on `cell`, coming back from the Show button.
    void focusTableAt(int column, int dataRow)
    {
        table().setCurrentIndex(model().index(dataRow, column));
        form->Button3->setFocus();
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), &table());
    }
    // The entries of the menu that `open` brings up, and which one starts selected.
    static QPair<QStringList, QString> menuOpenedBy(const std::function<void()>& open)
    {
        QStringList entries;
        QString active;
        QTimer::singleShot(0, [&] {
            // The first entry is chosen a moment after the menu opens.
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu == nullptr)
                    return;
                for (const QAction* action : menu->actions())
                    if (!action->isSeparator())
                        entries.append(action->text());
                if (menu->activeAction() != nullptr)
                    active = menu->activeAction()->text();
                menu->close();
            });
        });
        open();
        return {entries, active};
    }

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(Record);
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform != nullptr);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
    }
    void init()
    {
        openWindow();
        Events().clear();
    }
    void cleanup() { closeWindow(); }

    void movesSayTheCellWithItsRowOrThatItIsEmpty()
    {
        fillThreeBooks();
        // Coming into the table names the cell, its column and its row.
        focusTableAt(1, 0);
        QCOMPARE(lastFocus(), QStringLiteral("Автор, строка 1: Булгаков"));
        Events().clear();

        // Along a row, the cell's text, its column in its header; across rows, the row as well.
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Left);
        QCOMPARE(focusEvents(), (QStringList{"1966", "Посев", "Издательство, строка 2: пусто",
                                             "Издательство, строка 3: Советский писатель", "1988"}));
        // The column is the cell's header; the caller owns the header cell it is given.
        const QList<QAccessibleInterface*> headers =
            cellInterface(2, 1)->tableCellInterface()->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        const QAccessible::Id header = QAccessible::registerAccessibleInterface(headers.first());
        const auto release = qScopeGuard([header] { QAccessible::deleteAccessibleInterface(header); });
        QCOMPARE(headers.first()->text(QAccessible::Name), QStringLiteral("Автор"));
        // The place is said only with the move to it: read again, the cell is its text.
        QCOMPARE(cellInterface(1, 3)->text(QAccessible::Name), QStringLiteral("пусто"));
        QCOMPARE(cellInterface(0, 0)->text(QAccessible::Name), QStringLiteral("Мастер и Маргарита"));
    }

    void returningFocusSaysTheCurrentCell()
    {
        fillThreeBooks();
        focusTableAt(0, 2);
        Events().clear();

        // Return and Escape ending an edit: the cell with what it now holds.
        press(Qt::Key_F2);
        press(Qt::Key_End);
        typeText("!");
        // The table first, then the cell, which a reader would not read again otherwise: it was in the
        // cell's editor.
        press(Qt::Key_Return);
        QTRY_COMPARE(lastFocus(), QStringLiteral("Название, строка 3: Чевенгур!"));
        press(Qt::Key_F2);
        typeText("x");
        Events().clear();
        press(Qt::Key_Escape);
        QCOMPARE(lastFocus(), QStringLiteral("Книги"));
        QTRY_COMPARE(lastFocus(), QStringLiteral("Название, строка 3: Чевенгур!"));

        // Shift+Tab back into the table from the control after it.
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form->Button3);
        Events().clear();
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(lastFocus(), QStringLiteral("Название, строка 3: Чевенгур!"));

        // The focus after a message box closes: Show pressed by assistive technology, which leaves the
        // focus in the table, over a wrong years text, which then has the focus.
        form->setMessageHandler(ShowModalMessage);
        form->Edit1->setText("1x");
        QTimer answer;
        connect(&answer, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start(10);
        Events().clear();
        QAccessible::queryAccessibleInterface(form->Button3)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(form->Edit1->mark(), MessageText(catalogue::YearsNumberMessage));
        QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
        // The window system gives the window back its focus, as it does when a dialog closes.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QTRY_COMPARE(lastFocus(), QStringLiteral("Количество лет"));
    }

    void theEditorSaysWhichCellItEdits()
    {
        fillThreeBooks();
        focusTableAt(3, 1);
        Events().clear();
        typeText("Мир");
        QVERIFY(editing());
        QCOMPARE(lastFocus(), QStringLiteral("Издательство, строка 2"));
        // Tab ends the edit and says the next cell, on the next row here.
        press(Qt::Key_Tab);
        QVERIFY(!editing());
        QCOMPARE(cell(3, 1), QStringLiteral("Мир"));
        QCOMPARE(lastFocus(), QStringLiteral("Название, строка 3: Чевенгур"));
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(lastFocus(), QStringLiteral("Издательство, строка 2: Мир"));
        press(Qt::Key_F2);
        QCOMPARE(lastFocus(), QStringLiteral("Издательство, строка 2"));
    }

    void shiftF10OpensTheContextMenuOnItsFirstEntry()
    {
        fillThreeBooks();
        show("99");
        QCOMPARE(result().size(), 3);
        // Nothing can be undone yet: the table's menu starts on the first entry that can be chosen.
        const QList<QPair<QAbstractItemView*, QString>> views{{&table(), "Вырезать\tCtrl+X"},
                                                              {form->Label1, "Копировать\tCtrl+C"}};
        for (const auto& [view, first] : views) {
            view->setFocus();
            const auto [entries, active] = menuOpenedBy([] { press(Qt::Key_F10, Qt::ShiftModifier); });
            QVERIFY2(entries.contains(QStringLiteral("Копировать\tCtrl+C")), qPrintable(entries.join('|')));
            QCOMPARE(active, first);
            // The Menu key does the same; the mouse opens the menu on no entry.
            const auto byMenuKey = menuOpenedBy([view = view] {
                QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                      view->viewport()->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(view->viewport(), &key);
            });
            QCOMPARE(byMenuKey.first, entries);
            QCOMPARE(byMenuKey.second, first);
            const auto byMouse = menuOpenedBy([view = view] {
                QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                        view->viewport()->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(view->viewport(), &click);
            });
            QCOMPARE(byMouse.first, entries);
            QVERIFY(byMouse.second.isEmpty());
        }
        table().setFocus();
        press(Qt::Key_Delete);
        QCOMPARE(menuOpenedBy([] { press(Qt::Key_F10, Qt::ShiftModifier); }).second,
                 QStringLiteral("Отменить\tCtrl+Z"));
    }

    void messagesSayWhichEntryAndWhatItHolds()
    {
        model().setDataRowCount(4);
        setCell(2, 0, "1990");
        setCell(2, 1, "20");
        setCell(2, 3, "двад");
        show("1x");
        QCOMPARE(messages, (QStringList{YearLength, YearLength, YearNumber,
                                        MessageText(catalogue::YearsNumberMessage)}));
        const QString skip = QStringLiteral("\nОстальные сообщения о годах можно пропустить: кнопка "
                                            "«Пропустить остальные» (Tab, затем пробел).");
        QCOMPARE(messageDetails, (QStringList{"Строка 2: «20»", "Строка 3: пусто" + skip,
                                              "Строка 4: «двад»" + skip, "В поле «Количество лет»: «1x»"}));
        show("");
        QCOMPARE(messageDetails.last(), QStringLiteral("В поле «Количество лет»: пусто"));

        // In the real box the detail is below the text, as plain text, and readable.
        form->setMessageHandler(ShowModalMessage);
        setCell(2, 1, "<b>1</b>");
        setCell(2, 2, "2001");
        setCell(2, 3, "2002");
        QString shownText;
        QString shownDetail;
        bool plain = false;
        bool readable = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            const auto close = qScopeGuard([box] { box->done(QMessageBox::Ok); });
            shownText = box->text();
            shownDetail = box->informativeText();
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == shownDetail)
                    plain = label->textFormat() == Qt::PlainText;
            QAccessibleInterface* parts = QAccessible::queryAccessibleInterface(box);
            for (int i = 0; i < parts->childCount(); ++i)
                readable = readable || parts->child(i)->text(QAccessible::Name) == shownDetail;
        });
        show("10");
        QCOMPARE(shownText, YearLength);
        QCOMPARE(shownDetail, QStringLiteral("Строка 2: «<b>1</b>»"));
        QVERIFY(plain);
        QVERIFY(readable);
    }

    void theResultListReadsEveryTitleFromTheFirst_data()
    {
        QTest::addColumn<QStringList>("years");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("one title") << QStringList{"2010"} << QStringList{"Книга 1"};
        QTest::newRow("two titles") << QStringList{"2010", "2011"}
                                    << QStringList{"Книга 1", "Книга 2", "Книга 1"};
    }
    void theResultListReadsEveryTitleFromTheFirst()
    {
        QFETCH(QStringList, years);
        QFETCH(QStringList, heard);
        model().setDataRowCount(static_cast<int>(years.size()));
        for (int row = 0; row < years.size(); ++row) {
            setCell(0, row, QStringLiteral("Книга %1").arg(row + 1));
            setCell(2, row, years[row]);
        }
        show("10");
        form->Edit1->setFocus();
        focusEvents();
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Label1);
        press(Qt::Key_Down);
        press(Qt::Key_Up);
        QStringList titles;
        for (const QString& name : focusEvents())
            if (name != form->Label1->accessibleName() && (titles.isEmpty() || titles.last() != name))
                titles.append(name);
        QCOMPARE(titles, heard);
    }

    void aMarkedYearSaysItIsWrongHoweverItIsRead()
    {
        fillThreeBooks();
        setCell(2, 1, "19x2");
        show("99");
        // The focus is on it after the Show, named with its place.
        QCOMPARE(cellInterface(1, 2)->text(QAccessible::Name),
                 QStringLiteral("Год издания, строка 2: 19x2, неверный год"));
        QCOMPARE(cellInterface(1, 2)->text(QAccessible::Description), YearNumber);
        QCOMPARE(cellInterface(2, 2)->text(QAccessible::Name), QStringLiteral("1988"));
        QVERIFY(cellInterface(2, 2)->text(QAccessible::Description).isEmpty());
        // Moved to, it says so too.
        focusTableAt(2, 0);
        press(Qt::Key_Down);
        QCOMPARE(lastFocus(), QStringLiteral("Год издания, строка 2: 19x2, неверный год"));
    }

    void changesMoveTheCurrentCellToWhatTheyChanged()
    {
        fillThreeBooks();
        focusTableAt(1, 2);
        // An edit of the author of row 3, then elsewhere: undo comes back to that cell and says it.
        typeText("Икс");
        press(Qt::Key_Return);
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        press(Qt::Key_Right);
        Events().clear();
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(table().currentIndex(), model().index(2, 1));
        QCOMPARE(lastFocus(), QStringLiteral("Автор, строка 3: Платонов"));
        press(Qt::Key_Up);
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(lastFocus(), QStringLiteral("Автор, строка 3: Икс"));

        // Delete on a block: its top left cell.
        clickCell(2, 0);
        clickCell(3, 1, Qt::ShiftModifier);
        table().selectionModel()->setCurrentIndex(model().index(1, 3), QItemSelectionModel::NoUpdate);
        press(Qt::Key_Delete);
        QCOMPARE(table().currentIndex(), model().index(0, 2));
        QCOMPARE(lastFocus(), QStringLiteral("Очищено ячеек: 4. Год издания, строка 1: пусто"));

        // A paste: the first cell written, the pasted block still selected.
        QGuiApplication::clipboard()->setText(QStringLiteral("А\tБ\nВ\tГ\n"));
        clickCell(1, 2);
        focusEvents();
        press(Qt::Key_V, Qt::ControlModifier);
        // The cell the reader is on changed: the table has the focus, and then the cell.
        QCOMPARE(focusEvents(), QStringList{"Книги"});
        QTRY_COMPARE(lastFocus(), QStringLiteral("Автор, строка 3: А"));
        QCOMPARE(table().selectionModel()->selectedIndexes().size(), 4);
        QCOMPARE(form->RowCount(), 5);

        // Row removal and insertion: the row where the rows went or came.
        clickCell(0, 0);
        press(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(lastFocus(),
                 QStringLiteral("Удалено строк: 1, осталось: 3. Название, строка 1: Пикник на обочине"));
        press(Qt::Key_Down);
        press(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(lastFocus(), QStringLiteral("Название, строка 2: пусто"));
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lastFocus(), QStringLiteral("Название, строка 2: Чевенгур"));

        // The row buttons' descriptions tell the rows there are now.
        const QString before = form->Button1->accessibleDescription();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(before, QStringLiteral("Добавить строку внизу таблицы; сейчас строк: 3"));
        QCOMPARE(form->Button1->accessibleDescription(),
                 QStringLiteral("Добавить строку внизу таблицы; сейчас строк: 4"));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Button2->accessibleDescription(),
                 QStringLiteral("Удалить нижнюю строку таблицы; сейчас строк: 2"));
        // ... and the focus is on the now last row's first cell.
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex(), model().index(1, 0));
    }

    // Add row and Delete row take the focus to the first cell of the new, or now last, row, by key
    // as by click, and say it there; Delete row says what it did first.
    void rowButtonsTakeTheFocusToTheRowTheyChanged_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("by key") << true;
        QTest::newRow("by click") << false;
    }
    void rowButtonsTakeTheFocusToTheRowTheyChanged()
    {
        QFETCH(bool, byKey);
        fillThreeBooks();
        focusTableAt(2, 1);
        const auto pressButton = [&](QPushButton* button) {
            if (byKey) {
                button->setFocus();
                press(Qt::Key_Space);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        };
        pressButton(form->Button1);
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex(), model().index(3, 0));
        QTRY_COMPARE(lastFocus(), QStringLiteral("Название, строка 4: пусто"));
        // What is typed next goes into the new row.
        typeText(QStringLiteral("Дар"));
        press(Qt::Key_Return);
        QCOMPARE(cell(0, 3), QStringLiteral("Дар"));

        pressButton(form->Button2);
        pressButton(form->Button2);
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex(), model().index(1, 0));
        QTRY_COMPARE(
            lastFocus(),
            QStringLiteral("Нижняя строка удалена, строк: 2. Название, строка 2: Пикник на обочине"));
    }

    // Tab in the last cell adds a row as Add row does, one undo step, and goes to its first cell,
    // from an open editor too; Shift+Tab in the first cell stays there.
    void tabInTheLastCellAddsARow()
    {
        fillThreeBooks();
        focusTableAt(3, 2);
        press(Qt::Key_Tab);
        QCOMPARE(form->RowCount(), 5);
        QCOMPARE(table().currentIndex(), model().index(3, 0));
        QTRY_COMPARE(lastFocus(), QStringLiteral("Название, строка 4: пусто"));
        typeText(QStringLiteral("Дар"));
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        typeText(QStringLiteral("Азбука"));
        press(Qt::Key_Tab); // ends the edit in the last cell: a row again
        QCOMPARE(form->RowCount(), 6);
        QCOMPARE(table().currentIndex(), model().index(4, 0));
        QCOMPARE(cell(0, 3), QStringLiteral("Дар"));
        QCOMPARE(cell(3, 3), QStringLiteral("Азбука"));
        // Undo takes back the row alone, then the edit before it.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 5);
        QCOMPARE(cell(3, 3), QStringLiteral("Азбука"));

        // At the limit, Tab says so and adds nothing.
        table().setRowLimit(4);
        table().setCurrentIndex(model().index(3, 3));
        press(Qt::Key_Tab);
        QCOMPARE(form->RowCount(), 5);
        QCOMPARE(messages.size(), 1);

        table().setCurrentIndex(model().index(0, 0));
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex(), model().index(0, 0));
    }

    // After a Show, the focus goes to the first wrong entry: a rejected year cell, else the years
    // field; F8 and Shift+F8 go from one rejected year to the next and back, round the table.
    void aShowTakesTheFocusToTheFirstWrongEntry()
    {
        fillThreeBooks();
        setCell(2, 0, "19x6");
        setCell(2, 2, "");
        form->Button3->setFocus();
        show("99");
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(table().currentIndex(), model().index(0, 2));
        QTRY_COMPARE(lastFocus(), QStringLiteral("Год издания, строка 1: 19x6, неверный год"));
        press(Qt::Key_F8);
        QCOMPARE(table().currentIndex(), model().index(2, 2));
        QCOMPARE(lastFocus(), QStringLiteral("Год издания, строка 3: пусто, неверный год"));
        press(Qt::Key_F8);
        QCOMPARE(table().currentIndex(), model().index(0, 2));
        press(Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(table().currentIndex(), model().index(2, 2));

        // Only the years field wrong: the focus goes there.
        setCell(2, 0, "1966");
        setCell(2, 2, "1988");
        form->Button3->setFocus();
        show("1");
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        // All right: the focus stays where Show was asked.
        form->Button3->setFocus();
        show("99");
        QCOMPARE(QApplication::focusWidget(), form->Button3);
    }

    // A Show tells how many titles it listed without moving the focus: in the result list's name and
    // in the description of the control that asked for it, whose change a screen reader reads.
    void aShowTellsItsOutcome()
    {
        fillThreeBooks();
        form->Button3->setFocus();
        Events().clear();
        show("99");
        QCOMPARE(QApplication::focusWidget(), form->Button3);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->Label1)->text(QAccessible::Name),
                 QStringLiteral("Результат: 3"));
        const auto described = [](const QString& className) {
            for (const Heard& event : std::as_const(Events()))
                if (event.type == QAccessible::DescriptionChanged && event.className == className)
                    return event.description;
            return QString();
        };
        QCOMPARE(described(QStringLiteral("CommandButton")),
                 QStringLiteral("Показать книги, изданные за последние N лет; найдено книг: 3"));
        // A reader reads no change of a description: the focus is told away and back, to be read again.
        QTRY_COMPARE(lastFocus(), QStringLiteral("Button3"));
        QVERIFY(focusEvents().startsWith(QStringLiteral("Показ книг")));
        Events().clear();
        show("00");
        QCOMPARE(QAccessible::queryAccessibleInterface(form->Label1)->text(QAccessible::Name),
                 QStringLiteral("Результат: 0"));
        QCOMPARE(described(QStringLiteral("CommandButton")),
                 QStringLiteral("Показать книги, изданные за последние N лет; ничего не найдено"));
    }

    // Nothing the table hands assistive technology is a child it then does not know: no warning
    // while cells are edited, rows come and go and the scroll bars appear.
    void theTableWarnsOfNoUnknownChild()
    {
        static QStringList warnings;
        warnings.clear();
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtWarningMsg && text.contains(QLatin1String("QAccessible")))
                    warnings.append(text);
                previous(type, context, text);
            });
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previous); });
        // Every widget inside the table, asked where it is among its parent's children.
        const auto askEveryPart = [this] {
            for (QWidget* widget : table().findChildren<QWidget*>()) {
                QAccessibleInterface* part = QAccessible::queryAccessibleInterface(widget);
                if (part != nullptr && part->parent() != nullptr)
                    part->parent()->indexOfChild(part);
            }
        };
        fillThreeBooks();
        focusTableAt(0, 2);
        typeText(QStringLiteral("Книга"));
        QVERIFY(editing());
        // The editor is an editable text in the cell it edits, inside the table.
        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        QCOMPARE(editor->role(), QAccessible::EditableText);
        QCOMPARE(editor->text(QAccessible::Value), QStringLiteral("Книга"));
        QVERIFY(editor->textInterface() != nullptr && editor->editableTextInterface() != nullptr);
        QCOMPARE(editor->parent()->role(), QAccessible::Cell);
        QCOMPARE(editor->parent()->parent()->object(), &table());
        askEveryPart();
        press(Qt::Key_Tab);
        for (int row = 0; row < 30; ++row)
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        press(Qt::Key_Minus, Qt::ControlModifier);
        askEveryPart();
        QCOMPARE(warnings, QStringList());
    }

    void theFrozenYearsFieldRefusesTextFromAssistiveTechnology()
    {
        model().setDataRowCount(2);
        setCell(0, 0, "Новая");
        setCell(2, 0, "2010");
        setCell(0, 1, "Старая");
        setCell(2, 1, "19");
        form->Edit1->setText("10");
        bool tried = false;
        bool cellEditable = true;
        form->setMessageHandler([&](const QString&, bool) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form->Edit1);
            QAccessibleEditableTextInterface* editable = field->editableTextInterface();
            editable->replaceText(0, 2, QStringLiteral("99"));
            editable->insertText(0, QStringLiteral("9"));
            editable->deleteText(0, 1);
            field->setText(QAccessible::Value, QStringLiteral("99"));
            // A cell is no door either: it offers no editable text, and a text set on it is refused.
            cellEditable = cellInterface(0, 2)->editableTextInterface() != nullptr;
            cellInterface(0, 2)->setText(QAccessible::Value, QStringLiteral("1900"));
            cellInterface(0, 2)->setText(QAccessible::Name, QStringLiteral("1900"));
            tried = true;
            return MessageAnswer::Ok;
        });
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(tried);
        QVERIFY(!cellEditable);
        QCOMPARE(form->Edit1->text(), QStringLiteral("10"));
        QCOMPARE(cell(2, 0), QStringLiteral("2010"));
        QCOMPARE(result(), QStringList{"Новая"});
        // The mark of the rejected year stays, and the field takes text again once the box is closed.
        QVERIFY(model().index(1, 2).data(Qt::BackgroundRole).isValid());
        QAccessible::queryAccessibleInterface(form->Edit1)->setText(QAccessible::Value, QStringLiteral("99"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("99"));
    }

    void escapeGivesBackTheMarkWithTheText()
    {
        model().setDataRowCount(2);
        setCell(2, 0, "20");
        setCell(2, 1, "2000");
        show("10");
        clickCell(2, 0);
        typeText("1");
        QVERIFY(!model().index(0, 2).data(Qt::BackgroundRole).isValid());
        press(Qt::Key_Escape);
        QCOMPARE(cell(2, 0), QStringLiteral("20"));
        QCOMPARE(model().index(0, 2).data(Qt::ToolTipRole).toString(), YearLength);
        QVERIFY(!table().undoStack().canUndo());
        // A finished edit takes the mark away, and Escape in a later edit does not bring it back.
        press(Qt::Key_F2);
        press(Qt::Key_End);
        typeText("0");
        press(Qt::Key_Return);
        press(Qt::Key_F2);
        press(Qt::Key_Escape);
        QVERIFY(!model().index(0, 2).data(Qt::BackgroundRole).isValid());
        QCOMPARE(cell(2, 0), QStringLiteral("200"));
    }

    void aSelectedMarkedCellStillShowsItsMark()
    {
        model().setDataRowCount(2);
        setCell(2, 0, "20");
        setCell(2, 1, "2000");
        show("10");
        const auto frameShown = [this](int dataRow) {
            clickCell(2, dataRow);
            const QRect rect = table().visualRect(model().index(dataRow, 2));
            const QImage shot = table().viewport()->grab().toImage();
            // The left and the bottom edge, away from the corners, inside the cell.
            return shot.pixelColor(rect.left() + 1, rect.center().y()) == MarkFrameColor() &&
                   shot.pixelColor(rect.center().x(), rect.bottom() - 1) == MarkFrameColor();
        };
        QVERIFY(frameShown(0));
        QVERIFY(!frameShown(1));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
