#include "WindowFixture.h"
#include "window/find/FindBar.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>

// Sorting by a column, and finding and replacing texts, as a user does them: header clicks, the
// context menu, keys, and the find bar.
class SortFindTest : public WindowFixture {
    Q_OBJECT

private:
    // Eight shown books and one kept below them by Delete row; ties among the authors, empty cells,
    // years that Show rejects or reads in another form, "ё", Latin and numbers among the titles.
    static const QList<QStringList>& books()
    {
        static const QList<QStringList> rows{
            {"Том 10", "Пушкин", "1999", "Наука"}, {"Ёж", "Гоголь", "20x0", "Мир"},
            {"Anna", "Пушкин", "2010", "Питер"},   {"Том 2", "", "", "Дрофа"},
            {"", "Гоголь", "$7DA", "Эксмо"},       {"Еж", "Austen", "абв", "АСТ"},
            {"том 3", "Пушкин", "0404", "Речь"},   {"Ежевика", "", "1869", ""},
            {"Скрытая", "Кеплер", "2001", "Тайна"}};
        return rows;
    }
    // Four books where "ёлка" is found in the first row, off the diagonal and in the last cell.
    static const QList<QStringList>& trees()
    {
        static const QList<QStringList> rows{{"Ёлка и ель", "Ель", "1990", "ёлочный базар"},
                                             {"Елка", "ЁЛКА", "2000", "Греки"},
                                             {"ΣΟΦΊΑ", "σοφία", "1x00", "ёлка"},
                                             {"Зима", "Лето", "2010", "Ёлка"}};
        return rows;
    }
    QStringList marks() const
    {
        QStringList marks;
        for (int row = 0; row < model().rowCount(); ++row)
            marks.append(model().yearMark(row));
        return marks;
    }
    template <class T> static QList<T> inOrder(const QList<T>& rows, const QList<int>& order)
    {
        QList<T> sorted;
        for (const int row : order)
            sorted.append(rows[row]);
        return sorted;
    }
    void clickHeader(int column)
    {
        QHeaderView& header = *table().horizontalHeader();
        const QPoint centre(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                            header.height() / 2);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, centre);
    }
    FindBar& bar() const { return *form->findBar; }
    QString status() const { return bar().status()->text(); }
    QModelIndex current() const { return table().currentIndex(); }
    QModelIndex at(int column, int row) const { return model().index(row, column); }
    // Every cell the open search finds, row by row.
    QList<QPoint> found() const
    {
        QList<QPoint> cells;
        for (int row = 0; row < model().rowCount(); ++row)
            for (int column = 0; column < BookTableModel::ColumnCount; ++column)
                if (table().search().found(row, column))
                    cells.append(QPoint(column, row));
        return cells;
    }
    // Opens the bar from the table by its key and types what to find.
    void openBar(Qt::Key key, const QString& needle)
    {
        table().setFocus();
        press(key, Qt::ControlModifier);
        QTRY_VERIFY(bar().isVisible());
        QCOMPARE(QApplication::focusWidget(), bar().findField());
        typeText(needle);
    }

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void sortsByEachColumnBothWays_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QList<int>>("order");
        // Titles: "ё" apart from "е" only where all else is equal, case the same, numbers by value,
        // Cyrillic before Latin. Authors: ties in their order both ways. Years: by the year read (0404,
        // $7DA), texts that are no year after them; empty cells last always.
        QTest::newRow("title ascending, by a header click")
            << 0 << true << "header" << QList<int>{5, 1, 7, 3, 6, 0, 2, 4};
        QTest::newRow("title descending, by keys")
            << 0 << false << "keys" << QList<int>{2, 0, 6, 3, 7, 1, 5, 4};
        QTest::newRow("author ascending, by keys")
            << 1 << true << "keys" << QList<int>{1, 4, 0, 2, 6, 5, 3, 7};
        QTest::newRow("author descending, by the menu")
            << 1 << false << "menu" << QList<int>{5, 0, 2, 6, 1, 4, 3, 7};
        QTest::newRow("year ascending, by the menu")
            << 2 << true << "menu" << QList<int>{6, 7, 0, 2, 4, 1, 5, 3};
        QTest::newRow("year descending, by a second header click")
            << 2 << false << "header" << QList<int>{5, 1, 2, 4, 0, 7, 6, 3};
        QTest::newRow("publisher ascending, by a header click")
            << 3 << true << "header" << QList<int>{5, 3, 1, 0, 2, 6, 4, 7};
        QTest::newRow("publisher descending, by keys")
            << 3 << false << "keys" << QList<int>{4, 6, 2, 0, 1, 3, 5, 7};
    }

    // A sort moves whole rows with their marks, the shown ones only; undo gives back the exact order
    // and redo sorts again.
    void sortsByEachColumnBothWays()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QString, way);
        QFETCH(QList<int>, order);
        fill(books());
        show("10");
        QCOMPARE(messages.size(), 3); // rows 2, 4 and 6 rejected, and marked
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        const QList<QStringList> before = shownRows();
        const QStringList marksBefore = marks();
        QCOMPARE(marksBefore, (QStringList{"", YearNumber, "", YearLength, "", YearLength, "", ""}));
        const int stepsBefore = table().undoStack().count();
        clickCell(column, 3);

        if (way == "header") {
            clickHeader(column);
            if (!ascending)
                clickHeader(column);
        } else if (way == "keys") {
            QTest::keyClick(&table(), ascending ? Qt::Key_A : Qt::Key_D,
                            Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            chooseFromMenu(&table(), ascending ? QStringLiteral("Сортировать по возрастанию")
                                               : QStringLiteral("Сортировать по убыванию"));
        }
        const QList<QStringList> sorted = inOrder(before, order);
        const QStringList sortedMarks = inOrder(marksBefore, order);
        QCOMPARE(shownRows(), sorted);
        QCOMPARE(marks(), sortedMarks);
        QCOMPARE(table().horizontalHeader()->sortIndicatorSection(), column);
        QCOMPARE(table().horizontalHeader()->sortIndicatorOrder(),
                 ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The new order is read from its first row.
        QCOMPARE(current(), at(column, 0));
        QVERIFY(messages.size() == 3);

        table().setFocus();
        const int steps = table().undoStack().count() - stepsBefore;
        for (int step = 0; step < steps; ++step)
            press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shownRows(), before);
        QCOMPARE(marks(), marksBefore);
        QCOMPARE(table().horizontalHeader()->sortIndicatorSection(), -1);
        for (int step = 0; step < steps; ++step)
            press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shownRows(), sorted);
        QCOMPARE(marks(), sortedMarks);

        // The row kept below by Delete row stayed where it was.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(shownRows().last(), books().last());
    }

    // A sort reorders once: an edit afterwards moves nothing and takes the header's direction away, and a
    // later sort keeps the order of the one before among equal keys.
    void aSortIsDoneOnceAndKeepsTheOrderBeforeAmongTies()
    {
        fill({{"Вий", "Гоголь", "1935", "a"},
              {"Анна", "Толстой", "1977", "b"},
              {"Бесы", "Достоевский", "1972", "c"},
              {"Нос", "Гоголь", "1936", "d"},
              {"Идиот", "Достоевский", "1969", "e"}});
        clickHeader(0);
        QCOMPARE(cell(0, 0), QStringLiteral("Анна"));
        clickCell(0, 0);
        typeText(QStringLiteral("Яма"));
        press(Qt::Key_Return);
        QCOMPARE(cell(0, 0), QStringLiteral("Яма"));
        QCOMPARE(cell(0, 1), QStringLiteral("Бесы"));
        QCOMPARE(table().horizontalHeader()->sortIndicatorSection(), -1);

        // A header click after the change sorts ascending again, the first of two.
        clickHeader(0);
        QCOMPARE(table().horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHeader(1);
        QCOMPARE(shownRows(), (QList<QStringList>{{"Вий", "Гоголь", "1935", "a"},
                                                  {"Нос", "Гоголь", "1936", "d"},
                                                  {"Бесы", "Достоевский", "1972", "c"},
                                                  {"Идиот", "Достоевский", "1969", "e"},
                                                  {"Яма", "Толстой", "1977", "b"}}));
        // Show lists the titles in the order the table has now.
        show("99");
        QCOMPARE(result(), (QStringList{"Вий", "Нос", "Бесы", "Идиот", "Яма"}));
    }

    // Enter and F3 go on row by row from the current cell, Shift with them back; the search goes round
    // and says so; Escape leaves the focus on the match.
    void findsNextAndPreviousRoundTheTable()
    {
        fill(trees());
        clickCell(0, 1);
        openBar(Qt::Key_F, QStringLiteral("ёлка"));
        QCOMPARE(found(), (QList<QPoint>{{0, 0}, {1, 1}, {3, 2}, {3, 3}}));
        QCOMPARE(status(), QStringLiteral("Найдено: 4"));

        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QPoint cell;
            QString status;
        } steps[]{
            {Qt::Key_Return, {}, {1, 1}, "2 из 4"},
            {Qt::Key_F3, {}, {3, 2}, "3 из 4"},
            {Qt::Key_Enter, {}, {3, 3}, "4 из 4"},
            {Qt::Key_Return, {}, {0, 0}, "1 из 4, продолжено с начала"},
            {Qt::Key_Return, Qt::ShiftModifier, {3, 3}, "4 из 4, продолжено с конца"},
            {Qt::Key_F3, Qt::ShiftModifier, {3, 2}, "3 из 4"},
        };
        for (const auto& step : steps) {
            press(step.key, step.modifiers);
            QCOMPARE(current(), at(step.cell.x(), step.cell.y()));
            QCOMPARE(status(), step.status);
            QCOMPARE(QApplication::focusWidget(), bar().findField());
        }
        // A screen reader hears the count with the match, from whichever control of the bar it is on.
        QCOMPARE(bar().findField()->accessibleDescription(),
                 QStringLiteral("3 из 4. Издательство, строка 3: ёлка"));

        // From the table, F3 goes on and the focus stays in the table.
        clickCell(2, 0);
        QCOMPARE(status(), QStringLiteral("Найдено: 4"));
        press(Qt::Key_F3);
        QCOMPARE(current(), at(1, 1));
        QCOMPARE(QApplication::focusWidget(), &table());

        bar().findField()->setFocus();
        press(Qt::Key_Escape);
        QVERIFY(!bar().isVisible());
        QCOMPARE(QApplication::focusWidget(), &table());
        QCOMPARE(current(), at(1, 1));
        QCOMPARE(found(), QList<QPoint>{});
        QCOMPARE(table().undoStack().count(), 0);
    }

    void optionsChooseWhatIsFound_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeCell");
        QTest::addColumn<QList<QPoint>>("cells");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QPoint>("next"); // the match Enter goes to from the year of row 2
        QTest::newRow("Cyrillic, case folded")
            << "ёлка" << false << false << QList<QPoint>{{0, 0}, {1, 1}, {3, 2}, {3, 3}} << "Найдено: 4"
            << QPoint(3, 2);
        QTest::newRow("Cyrillic with its case")
            << "ёлка" << true << false << QList<QPoint>{{3, 2}} << "Найдено: 1" << QPoint(3, 2);
        QTest::newRow("whole cells") << "ЁЛКА" << false << true << QList<QPoint>{{1, 1}, {3, 2}, {3, 3}}
                                     << "Найдено: 3" << QPoint(3, 2);
        QTest::newRow("whole cells with their case")
            << "Ёлка" << true << true << QList<QPoint>{{3, 3}} << "Найдено: 1" << QPoint(3, 3);
        QTest::newRow("\"е\" is not \"ё\"")
            << "е" << false << false << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {3, 1}, {1, 3}} << "Найдено: 5"
            << QPoint(3, 1);
        QTest::newRow("Greek, case folded")
            << "σοφία" << false << false << QList<QPoint>{{0, 2}, {1, 2}} << "Найдено: 2" << QPoint(0, 2);
        QTest::newRow("Latin, case folded")
            << "X" << false << false << QList<QPoint>{{2, 2}} << "Найдено: 1" << QPoint(2, 2);
        QTest::newRow("nothing found")
            << "сосна" << false << false << QList<QPoint>{} << "Не найдено" << QPoint(2, 1);
    }

    // The options, clicked in the bar, change what is highlighted and counted at once.
    void optionsChooseWhatIsFound()
    {
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeCell);
        QFETCH(QList<QPoint>, cells);
        QFETCH(QString, count);
        QFETCH(QPoint, next);
        fill(trees());
        clickCell(2, 1);
        openBar(Qt::Key_F, needle);
        if (matchCase)
            QTest::mouseClick(bar().caseOption(), Qt::LeftButton);
        if (wholeCell)
            QTest::mouseClick(bar().wholeCellOption(), Qt::LeftButton);
        QCOMPARE(found(), cells);
        QCOMPARE(status(), count);
        bar().findField()->setFocus();
        press(Qt::Key_Return);
        QCOMPARE(current(), at(next.x(), next.y()));
    }

    // The count follows the table while the bar is open, and only the shown rows are searched.
    void theCountFollowsTheTable()
    {
        fill(trees());
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        clickCell(0, 0);
        openBar(Qt::Key_F, QStringLiteral("ёлка"));
        QCOMPARE(status(), QStringLiteral("1 из 3"));
        clickCell(0, 1);
        typeText(QStringLiteral("ёлка"));
        press(Qt::Key_Return);
        QCOMPARE(status(), QStringLiteral("2 из 4"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(status(), QStringLiteral("Найдено: 5"));
        table().setFocus();
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(status(), QStringLiteral("Найдено: 3"));
        clickHeader(3);
        QCOMPARE(found(), (QList<QPoint>{{1, 0}, {3, 1}, {0, 2}}));
    }

    // "Заменить" first goes to a match, then replaces the current one and goes on; each is a step.
    void replacesTheCurrentMatchThenGoesOn()
    {
        fill(trees());
        clickCell(1, 0);
        openBar(Qt::Key_H, QStringLiteral("ёлка"));
        QVERIFY(bar().replacementField()->isVisible());
        bar().replacementField()->setFocus();
        typeText(QStringLiteral("сосна"));
        QTest::mouseClick(bar().replaceButton(), Qt::LeftButton);
        QCOMPARE(current(), at(1, 1));
        QCOMPARE(shownRows(), trees());
        QTest::mouseClick(bar().replaceButton(), Qt::LeftButton);
        QCOMPARE(cell(1, 1), QStringLiteral("сосна"));
        QCOMPARE(current(), at(3, 2));
        QCOMPARE(status(), QStringLiteral("2 из 3"));
        // Case folded, the match is replaced where it stands in the cell, the rest kept.
        clickCell(0, 0);
        QTest::mouseClick(bar().replaceButton(), Qt::LeftButton);
        QCOMPARE(cell(0, 0), QStringLiteral("сосна и ель"));
        QCOMPARE(table().undoStack().count(), 2);

        table().setFocus();
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shownRows(), trees());
        QCOMPARE(status(), QStringLiteral("2 из 4"));
    }

    // "Заменить все" writes every match in the shown rows as one step; a year replaced loses its mark,
    // and undo gives texts and marks back.
    void replacesEveryMatchAsOneStep()
    {
        QList<QStringList> rows = trees();
        rows.append({"ёлка внизу", "", "", ""});
        fill(rows);
        show("10");
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(model().yearMark(2), YearNumber);
        messages.clear();
        clickCell(1, 0);
        openBar(Qt::Key_H, QStringLiteral("ёлка"));
        bar().replacementField()->setFocus();
        typeText(QStringLiteral("сосна"));
        QTest::mouseClick(bar().replaceAllButton(), Qt::LeftButton);
        QList<QStringList> replaced = trees();
        replaced[0][0] = "сосна и ель";
        replaced[1][1] = replaced[2][3] = replaced[3][3] = "сосна";
        QCOMPARE(shownRows(), replaced);
        QCOMPARE(status(), QStringLiteral("Заменено: 4. Не найдено"));
        QCOMPARE(current(), at(0, 0));

        bar().findField()->selectAll();
        bar().findField()->setFocus();
        typeText(QStringLiteral("X"));
        bar().replacementField()->selectAll();
        bar().replacementField()->setFocus();
        typeText(QStringLiteral("9"));
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), bar().replaceAllButton());
        press(Qt::Key_Return);
        QCOMPARE(cell(2, 2), QStringLiteral("1900"));
        QCOMPARE(model().yearMark(2), QString());
        QCOMPARE(table().undoStack().count(), 3);
        QVERIFY(messages.isEmpty());

        table().setFocus();
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(cell(2, 2), QStringLiteral("1x00"));
        QCOMPARE(model().yearMark(2), YearNumber);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shownRows(), trees());
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shownRows(), replaced);
        // The row kept below was not searched.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(cell(0, 4), QStringLiteral("ёлка внизу"));
    }

    // A replace that would take any cell past its limit is refused whole with a message.
    void aReplacementPastTheCellLimitIsRefusedWhole()
    {
        const QString full =
            QString(BookTableModel::MaxCellCharacters - 2, QChar(u'ж')) + QStringLiteral("ab");
        fill({{"a", "", "", ""}, {"", full, "", ""}, {"", "", "", "a"}});
        clickCell(0, 1);
        openBar(Qt::Key_H, QStringLiteral("a"));
        bar().replacementField()->setFocus();
        typeText(QStringLiteral("aa"));
        QTest::mouseClick(bar().replaceAllButton(), Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.front().startsWith(BookTableModel::CellLimitMessage()));
        QVERIFY(messages.front().contains(QStringLiteral("«Автор», строка 2")));
        QCOMPARE(cell(0, 0), QStringLiteral("a"));
        QCOMPARE(MessageText(model().cellText(1, 1)), full);
        QCOMPARE(cell(3, 2), QStringLiteral("a"));
        QCOMPARE(table().undoStack().count(), 0);

        QTest::mouseClick(bar().nextButton(), Qt::LeftButton);
        QCOMPARE(current(), at(1, 1));
        QTest::mouseClick(bar().replaceButton(), Qt::LeftButton);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(MessageText(model().cellText(1, 1)), full);
        QCOMPARE(current(), at(1, 1));
        QCOMPARE(table().undoStack().count(), 0);
    }
};

BOOKLIST_TEST_MAIN(SortFindTest)
#include "SortFindTest.moc"
