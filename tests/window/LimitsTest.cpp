#include "WindowFixture.h"

#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QToolTip>

#include <new>
#include <stdexcept>

// What the table refuses, and what it keeps while refusing: cells past their length, rows past the
// table's limit, an undo history past its budget, a command that fails; and rows a paste adds.
class LimitsTest : public WindowFixture {
    Q_OBJECT

private:
    // Pastes as Ctrl+V does; `asUtf8` offers the text as a program that offers UTF-8 does.
    void pasteAt(int column, int row, const QString& text, bool asUtf8 = false)
    {
        if (asUtf8) {
            pasteUtf8At(column, row, text.toUtf8());
            return;
        }
        clipboard().setText(text);
        clickCell(column, row);
        press(Qt::Key_V, Qt::ControlModifier);
    }
    // Pastes `bytes` offered as UTF-8 only, as many programs offer their text.
    void pasteUtf8At(int column, int row, const QByteArray& bytes)
    {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
        clipboard().setMimeData(data);
        clickCell(column, row);
        press(Qt::Key_V, Qt::ControlModifier);
    }
    static constexpr int Limit = BookTableModel::MaxCellCharacters;

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void rowsAPasteAddsHoldOnlyWhatItPastes()
    {
        fill({{"Book A", "Author A", "1990", "Pub A"},
              {"Book B", "Author B", "1991", "Pub B"},
              {"Book C", "Author C", "1992", "Pub C"}});
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 2);

        pasteAt(0, 0, QStringLiteral("New 1\nNew 2\nNew 3\n"));
        QCOMPARE(form->RowCount(), 4);
        // The row that was shown keeps its other cells; the added ones hold only the pasted titles.
        QCOMPARE(rowTexts(0), (QStringList{"New 1", "Author A", "1990", "Pub A"}));
        QCOMPARE(rowTexts(1), (QStringList{"New 2", "", "", ""}));
        QCOMPARE(rowTexts(2), (QStringList{"New 3", "", "", ""}));

        // Undone, the store has the kept rows back, and Add row shows them as before the paste.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(rowTexts(0), (QStringList{"Book A", "Author A", "1990", "Pub A"}));
        table().setFocus();
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rowTexts(2), (QStringList{"New 3", "", "", ""}));
        table().setFocus();
        press(Qt::Key_Z, Qt::ControlModifier);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(rowTexts(1), (QStringList{"Book B", "Author B", "1991", "Pub B"}));
        QCOMPARE(rowTexts(2), (QStringList{"Book C", "Author C", "1992", "Pub C"}));
    }

    void pastedRowsKeepEachCellThroughEditsUndoAndRedo_data()
    {
        QTest::addColumn<bool>("asUtf8");
        QTest::newRow("as Qt text") << false;
        QTest::newRow("as UTF-8") << true;
    }
    void pastedRowsKeepEachCellThroughEditsUndoAndRedo()
    {
        QFETCH(bool, asUtf8);
        fill({{"Old A", "Old a", "1990", "Pub A"}, {"Old B", "Old b", "1991", "Pub B"}});
        // A short row, one with cells past the last column and CR LF, a last one with no line break.
        pasteAt(0, 0,
                QStringLiteral("Война\tТолстой\t1869\tРусский вестник\nShort\n"
                               "Wide\tw\t2001\tPub W\textra\tmore\r\nLast\tl\t2014\tPub L"),
                asUtf8);
        const QList<QStringList> pasted{{"Война", "Толстой", "1869", "Русский вестник"},
                                        {"Short", "", "", ""},
                                        {"Wide", "w", "2001", "Pub W"},
                                        {"Last", "l", "2014", "Pub L"}};
        QCOMPARE(form->RowCount(), 5);
        for (int row = 0; row < pasted.size(); ++row)
            QCOMPARE(rowTexts(row), pasted[row]);

        // An edit of one cell keeps the others of its row.
        clickCell(1, 2);
        typeText(QStringLiteral("Ж"));
        press(Qt::Key_Return);
        QCOMPARE(rowTexts(2), (QStringList{"Wide", "Ж", "2001", "Pub W"}));
        QCOMPARE(rowTexts(3), pasted[3]);

        table().setFocus();
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), 3);
        QCOMPARE(rowTexts(0), (QStringList{"Old A", "Old a", "1990", "Pub A"}));
        QCOMPARE(rowTexts(1), (QStringList{"Old B", "Old b", "1991", "Pub B"}));
        press(Qt::Key_Y, Qt::ControlModifier);
        for (int row = 0; row < pasted.size(); ++row)
            QCOMPARE(rowTexts(row), pasted[row]);
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rowTexts(2), (QStringList{"Wide", "Ж", "2001", "Pub W"}));

        // Pasted over the first two columns only, the rows keep their other cells.
        pasteAt(0, 0, QStringLiteral("x1\ty1\nx2\n"), asUtf8);
        QCOMPARE(rowTexts(0), (QStringList{"x1", "y1", "1869", "Русский вестник"}));
        QCOMPARE(rowTexts(1), (QStringList{"x2", "", "", ""}));
        QCOMPARE(rowTexts(2), (QStringList{"Wide", "Ж", "2001", "Pub W"}));
    }

    void aLargePasteAsUtf8KeepsEveryRowInPlace()
    {
        // As many rows as a paste takes, megabytes of them, so that the text is read in parts at once.
        constexpr int rows = BookTable::MaxPastedRows;
        QByteArray text;
        for (int row = 0; row < rows; ++row)
            text += "Книга " + QByteArray::number(row) + "\tАвтор\t" + QByteArray::number(1900 + row % 100) +
                    "\tИздательство " + QByteArray::number(row) + (row % 3 == 0 ? "\r\n" : "\n");
        QVERIFY(text.size() > (4 << 20));
        pasteUtf8At(0, 0, text);
        QVERIFY(messages.isEmpty());
        QCOMPARE(form->RowCount(), rows + 1);
        for (int row = 0; row < rows; ++row) {
            const std::string title = "Книга " + std::to_string(row);
            const std::string publisher = "Издательство " + std::to_string(row);
            if (model().cellText(row, 0) != title || model().cellText(row, 3) != publisher)
                QFAIL(qPrintable(QStringLiteral("row %1 holds %2").arg(row).arg(rowTexts(row).join(u'|'))));
        }
    }

    void aLargePasteOverRowsThatHoldTextsKeepsTheirOtherCells()
    {
        // Rows that hold texts among the many a paste writes: the first two, one in the middle, the last
        // shown one. They keep their publisher; the marks go with the years pasted over them.
        constexpr int shown = 60'000;
        constexpr int rows = BookTable::MaxPastedRows;
        model().setDataRowCount(shown);
        const QList<int> holding{0, 1, 30'000, shown - 1};
        for (const int row : holding)
            setCell(3, row, QStringLiteral("Изд %1").arg(row));
        setCell(2, 30'000, QStringLiteral("20x0"));
        model().markYear(30'000, catalogue::YearNumberMessage);
        // An empty year marked, as a Show marks it, in a row that holds no text.
        model().markYear(20'000, catalogue::YearLengthMessage);
        QVERIFY(model().index(30'000, 2).data(Qt::BackgroundRole).isValid());
        QVERIFY(model().index(20'000, 2).data(Qt::BackgroundRole).isValid());

        QByteArray text;
        for (int row = 0; row < rows; ++row)
            text += "Книга " + QByteArray::number(row) + "\tАвтор " + QByteArray::number(row % 7) + "\t" +
                    QByteArray::number(1900 + row % 100) + "\n";
        pasteUtf8At(0, 0, text);
        QVERIFY(messages.isEmpty());
        QCOMPARE(form->RowCount(), rows + 1);
        for (int row = 0; row < rows; ++row) {
            const std::string publisher = holding.contains(row) ? "Изд " + std::to_string(row) : "";
            if (model().cellText(row, 0) != "Книга " + std::to_string(row) ||
                model().cellText(row, 1) != "Автор " + std::to_string(row % 7) ||
                model().cellText(row, 2) != std::to_string(1900 + row % 100) ||
                model().cellText(row, 3) != publisher)
                QFAIL(qPrintable(QStringLiteral("row %1 holds %2").arg(row).arg(rowTexts(row).join(u'|'))));
        }
        QVERIFY(!model().index(30'000, 2).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model().index(20'000, 2).data(Qt::BackgroundRole).isValid());

        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->RowCount(), shown + 1);
        QCOMPARE(rowTexts(30'000), (QStringList{"", "", "20x0", "Изд 30000"}));
        QCOMPARE(rowTexts(2), (QStringList{"", "", "", ""}));
        QCOMPARE(rowTexts(shown - 1), (QStringList{"", "", "", "Изд 59999"}));
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rowTexts(0), (QStringList{"Книга 0", "Автор 0", "1900", "Изд 0"}));
        QCOMPARE(rowTexts(rows - 1), (QStringList{"Книга 99999", "Автор 4", "1999", ""}));
    }

    void pastedCellsPastTheLimitWriteNothing_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("asUtf8");
        const QString full(Limit, QChar(u'Ж'));
        for (const bool asUtf8 : {false, true}) {
            const auto row = [&](const char* name) {
                return &QTest::newRow(
                    qPrintable(QString::fromLatin1(name) + (asUtf8 ? " as UTF-8" : " as Qt text")));
            };
            *row("at the limit") << full << true << asUtf8;
            *row("one past it") << full + QLatin1Char('a') << false << asUtf8;
            // Quoted, its doubled quotes count once: the text inside is at the limit.
            *row("quoted at the limit")
                << QLatin1Char('"') +
                       QString(Limit / 2, QChar(u'Ж')).replace(QChar(u'Ж'), QStringLiteral("\"\"Ж")) +
                       QStringLiteral("Ж") + QLatin1Char('"')
                << true << asUtf8;
            // A character beyond the first plane is two, as the editor counts them.
            *row("pairs past it") << QString(Limit / 2 + 1, QChar(0)).replace(QChar(0), QStringLiteral("😀"))
                                  << false << asUtf8;
        }
    }
    void pastedCellsPastTheLimitWriteNothing()
    {
        QFETCH(QString, pasted);
        QFETCH(bool, fits);
        QFETCH(bool, asUtf8);
        fill({{"keep 0", "keep 1", "", ""}});
        // The long cell is the last one pasted, below and right of a short one.
        pasteAt(0, 0, QStringLiteral("first\tx\nsecond\t") + pasted + QLatin1Char('\n'), asUtf8);
        if (fits) {
            QVERIFY(messages.isEmpty());
            QCOMPARE(form->RowCount(), 3);
            QCOMPARE(cell(0, 0), QStringLiteral("first"));
            QCOMPARE(model().index(1, 1).data(Qt::EditRole).toString().size(), qsizetype{Limit});
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages.front().contains(QStringLiteral("32 767")));
            QCOMPARE(form->RowCount(), 2);
            QCOMPARE(rowTexts(0), (QStringList{"keep 0", "keep 1", "", ""}));
            QCOMPARE(table().undoStack().count(), 0);
        }
    }

    void theEditorRefusesAnInsertPastTheLimitWhole()
    {
        const QString almost(Limit - 1, QChar('a'));
        fill({{almost, "", "", ""}});
        clickCell(0, 0);
        press(Qt::Key_F2);
        QVERIFY(editing());
        press(Qt::Key_End);
        // Two characters where one is left: neither goes in, and the editor says why.
        clipboard().setText(QStringLiteral("xy"));
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rowTexts(0).front(), almost);
        QVERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().contains(QStringLiteral("32 767")));
        // One fits; the next one does not.
        typeText("z");
        typeText("w");
        press(Qt::Key_Return);
        QCOMPARE(model().index(0, 0).data(Qt::EditRole).toString(), almost + QLatin1Char('z'));
        // Nor does a longer text get in by writing the cell.
        QVERIFY(!model().setData(model().index(0, 1), QString(Limit + 1, QChar('b')), Qt::EditRole));
        QCOMPARE(cell(1, 0), QString());
    }

    void undoHistoryKeepsToItsBudget()
    {
        constexpr std::size_t budget = std::size_t{1} << 20;
        table().undoStack().setMinimumBudget(budget);
        fill({{"original", "", "", ""}});
        table().undoStack().clear();
        // Pastes of full cells (64 KiB of UTF-8 each) over one cell, each different.
        constexpr int pastes = 30;
        const auto text = [](int paste) { return QString::number(paste) + QString(Limit - 2, QChar(u'Ж')); };
        for (int paste = 0; paste < pastes; ++paste) {
            pasteAt(0, 0, text(paste));
            QVERIFY(table().undoStack().bytes() <= budget);
        }
        const int kept = table().undoStack().count();
        QVERIFY(kept > 1 && kept < pastes);

        // The oldest steps are gone: undoing all comes back to the last paste before them, not further.
        while (table().undoStack().canUndo()) {
            press(Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(table().undoStack().bytes() <= budget);
        }
        QCOMPARE(model().index(0, 0).data(Qt::EditRole).toString(), text(pastes - kept - 1));
        // An undone step keeps the text redo writes, not also the one before it.
        QVERIFY(table().undoStack().bytes() < static_cast<std::size_t>(kept) * (2 * Limit + 4096));
        while (table().undoStack().canRedo())
            press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(model().index(0, 0).data(Qt::EditRole).toString(), text(pastes - 1));
    }

    void stepsOverPartOfALargePasteCountOnlyTheirCells()
    {
        constexpr std::size_t budget = std::size_t{1} << 20;
        table().undoStack().setMinimumBudget(budget);
        // About 2 MiB of cells in one paste: more than the budget.
        QString rows;
        constexpr int pastedRows = 20'000;
        for (int row = 0; row < pastedRows; ++row)
            rows += QStringLiteral("Название книги %1\tАвтор %1\t2000\tИздательство %1\n").arg(row);
        pasteAt(0, 0, rows);
        QCOMPARE(form->RowCount(), pastedRows + 1);
        // Each clear of one cell keeps that cell's text, not the whole paste it lies in.
        constexpr int clears = 50;
        for (int step = 0; step < clears; ++step) {
            clickCell(1, step);
            press(Qt::Key_Delete);
        }
        QCOMPARE(table().undoStack().count(), clears + 1);
        for (int step = 0; step < clears; ++step)
            press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(cell(1, 0), QStringLiteral("Автор 0"));
        QCOMPARE(cell(1, clears - 1), QStringLiteral("Автор %1").arg(clears - 1));
        QCOMPARE(cell(3, pastedRows - 1), QStringLiteral("Издательство %1").arg(pastedRows - 1));
    }

    void aFailingCommandIsReportedOnceAndKeepsTheTable_data()
    {
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<QString>("said");
        QTest::newRow("out of memory") << true << QStringLiteral("не хватило памяти");
        QTest::newRow("any other failure") << false << QStringLiteral("broken command");
    }
    void aFailingCommandIsReportedOnceAndKeepsTheTable()
    {
        QFETCH(bool, outOfMemory);
        QFETCH(QString, said);
        fill({{"Книга", "Автор", "2010", "Изд"}});
        // A command of the table that throws, asked for by its key as any other.
        auto* failing = new QAction(&table());
        failing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
        failing->setShortcutContext(Qt::WidgetShortcut);
        connect(failing, &QAction::triggered, this, [outOfMemory] {
            if (outOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("broken command");
        });
        table().addAction(failing);
        clickCell(1, 0);
        press(Qt::Key_F12, Qt::ControlModifier);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().contains(said), qPrintable(messages.front()));
        QCOMPARE(rowTexts(0), (QStringList{"Книга", "Автор", "2010", "Изд"}));

        // The window goes on: the next command works.
        pasteAt(3, 0, QStringLiteral("АСТ"));
        QCOMPARE(cell(3, 0), QStringLiteral("АСТ"));
        show("10");
        QCOMPARE(result(), QStringList{"Книга"});
        QCOMPARE(messages.size(), 1);
    }

    void rowsPastTheLimitAreRefused_data()
    {
        QTest::addColumn<bool>("asUtf8");
        QTest::newRow("as Qt text") << false;
        QTest::newRow("as UTF-8") << true;
    }
    void rowsPastTheLimitAreRefused()
    {
        QFETCH(bool, asUtf8);
        table().setRowLimit(4);
        fill({{"first", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"last", "", "", ""}});
        QCOMPARE(form->RowCount(), 5);
        // Add row, a row inserted, a paste that would end below the limit: each is told, none writes.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.back().contains(QStringLiteral("не более 4 строк")));
        clickCell(0, 1);
        press(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(messages.size(), 2);
        pasteAt(0, 3, QStringLiteral("x\ny\n"), asUtf8);
        QCOMPARE(messages.size(), 3);
        QCOMPARE(form->RowCount(), 5);
        QCOMPARE(cell(0, 0), QStringLiteral("first"));
        QCOMPARE(cell(0, 3), QStringLiteral("last"));
        // Up to the limit a paste goes through.
        pasteAt(0, 3, QStringLiteral("x\n"), asUtf8);
        QCOMPARE(messages.size(), 3);
        QCOMPARE(cell(0, 3), QStringLiteral("x"));
    }
};

BOOKLIST_TEST_MAIN(LimitsTest)
#include "LimitsTest.moc"
