#include "WindowFixture.h"

#include <QClipboard>
#include <QListView>

// The clipboard, Delete and Enter as people use them on a table, with the real clipboard.
class TableKeysTest : public WindowFixture {
    Q_OBJECT

private:
    static QClipboard& clipboard() { return *QGuiApplication::clipboard(); }
    void fill(const QList<QStringList>& rows)
    {
        model().setDataRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < rows.size(); ++row)
            for (int column = 0; column < rows[row].size(); ++column)
                setCell(column, row, rows[row][column]);
    }
    // Selects the block from one cell to another as a user does, with a click and a Shift+click.
    void selectBlock(int fromColumn, int fromRow, int toColumn, int toRow)
    {
        clickCell(fromColumn, fromRow);
        clickCell(toColumn, toRow, Qt::ShiftModifier);
    }

private slots:
    void init()
    {
        openWindow();
        clipboard().clear();
    }
    void cleanup() { closeWindow(); }

    void copiedRangePastesBackIntoTheSameCells()
    {
        fill({{"Война и мир", "Толстой", "1869", "Русский вестник"},
              {"tab\there", "line\nbreak", "\"quoted\"", ""},
              {"c", "d", "e", "f"}});
        selectBlock(1, 0, 3, 1);
        press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard().text(),
                 QStringLiteral("Толстой\t1869\tРусский вестник\n\"line\nbreak\"\t\"\"\"quoted\"\"\"\t\n"));

        selectBlock(1, 0, 3, 1);
        press(Qt::Key_Delete);
        QCOMPARE(cell(1, 0), QString());
        QCOMPARE(cell(2, 1), QString());
        QCOMPARE(cell(0, 0), QStringLiteral("Война и мир"));
        QCOMPARE(cell(1, 2), QStringLiteral("d"));

        clickCell(1, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(cell(1, 0), QStringLiteral("Толстой"));
        QCOMPARE(cell(3, 0), QStringLiteral("Русский вестник"));
        QCOMPARE(cell(1, 1), QStringLiteral("line\nbreak"));
        QCOMPARE(cell(2, 1), QStringLiteral("\"quoted\""));
        QCOMPARE(cell(3, 1), QString());
        QCOMPARE(form->RowCount(), 4);
    }

    void spreadsheetTextLandsAsTheSpreadsheetShowsIt()
    {
        // Two rows of five columns, the last line ended as spreadsheets end it.
        clipboard().setText(QStringLiteral("\"Мастер\tи Маргарита\"\tБулгаков\t1967\tМосква\textra\r\n"
                                           "\"Сказал \"\"нет\"\"\"\t\"два\nстроки\"\t2001\tАСТ\textra\r\n"));
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 3); // one row added at the bottom, as Add row does
        QCOMPARE(cell(0, 0), QStringLiteral("Мастер\tи Маргарита"));
        QCOMPARE(cell(3, 0), QStringLiteral("Москва"));
        QCOMPARE(cell(0, 1), QStringLiteral("Сказал \"нет\""));
        QCOMPARE(cell(1, 1), QStringLiteral("два\nстроки"));
        QCOMPARE(table().model()->columnCount(), 4);

        // A paste that starts further right drops what falls past the last column.
        clipboard().setText(QStringLiteral("x\ty\tz"));
        clickCell(3, 1);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(cell(3, 1), QStringLiteral("x"));
        QCOMPARE(cell(2, 1), QStringLiteral("2001"));
        QCOMPARE(form->RowCount(), 3);

        show("99");
        QVERIFY(messages.isEmpty());
        QCOMPARE(result(), (QStringList{"Мастер\tи Маргарита", "Сказал \"нет\""}));
    }

    void pasteOfTooManyRowsWritesNothing()
    {
        fill({{"keep", "", "", ""}});
        QString huge;
        for (int row = 0; row <= 100'000; ++row)
            huge += QStringLiteral("t\ta\t2000\tp\n");
        clipboard().setText(huge);
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.front().contains(QStringLiteral("100 000")));
        QCOMPARE(cell(0, 0), QStringLiteral("keep"));
        QCOMPARE(form->RowCount(), 2);

        // The largest paste allowed goes through whole.
        huge.chop(QStringLiteral("t\ta\t2000\tp\n").size());
        clipboard().setText(huge);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages.size(), 1);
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
        press(Qt::Key_Return);
        QCOMPARE(result(), QStringList{"Книга"});
    }

    void resultCopiesTheSelectedTitles()
    {
        fill({{"A", "", "2010", ""}, {"B", "", "2011", ""}, {"C", "", "2012", ""}});
        show("10");
        QListView& list = *form->Label1;
        list.setFocus();
        const auto titleAt = [&](int row) { return list.visualRect(list.model()->index(row, 0)).center(); };
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, titleAt(2));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, titleAt(0));
        press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard().text(), QStringLiteral("A\nC"));
    }
};

QTEST_MAIN(TableKeysTest)
#include "TableKeysTest.moc"
