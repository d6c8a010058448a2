#include "WindowFixture.h"

#include <QMimeData>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The undo history at its limits, through the window's keys: its count of steps, its budget of bytes,
// and whether the bytes it counts are the memory it holds.
class UndoBudgetTest : public WindowFixture {
    Q_OBJECT

public:
    enum class Offer { QtText, Utf8 };

private:
    UndoHistory& history() const { return table().undoStack(); }

    // Rows of distinct texts, Cyrillic and Latin, as a spreadsheet copies them.
    static QString rows(int count, const QString& tag)
    {
        QString text;
        for (int row = 0; row < count; ++row)
            text += QStringLiteral("%1 книга %2\tAuthor %1 %2\t%3\tИздательство %2\n")
                        .arg(tag)
                        .arg(row)
                        .arg(1900 + row % 114);
        return text;
    }
    void offer(const QString& text, Offer how)
    {
        if (how == Offer::QtText) {
            clipboard().setText(text);
            return;
        }
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
        clipboard().setMimeData(data);
    }
    void pasteAt(int column, int row, const QString& text, Offer how = Offer::QtText)
    {
        offer(text, how);
        clickCell(column, row);
        press(Qt::Key_V, Qt::ControlModifier);
    }
    // Ctrl+Z until it changes nothing more; how many times it did.
    int undoAll()
    {
        int undone = 0;
        while (history().canUndo() && undone <= UndoHistory::StepLimit) {
            press(Qt::Key_Z, Qt::ControlModifier);
            ++undone;
        }
        return undone;
    }

#ifdef __GLIBC__
    // What the C library has handed out and not had back, from its heap and in blocks of their own.
    static std::size_t heapInUse()
    {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }
    // Whether that count sees this program's blocks: a sanitizer hands out its own.
    static bool heapIsCounted()
    {
        const std::size_t before = heapInUse();
        // Kept where the compiler must write it, so that the block is really taken.
        void* volatile block = std::malloc(std::size_t{1} << 20);
        const bool counted = heapInUse() >= before + (std::size_t{1} << 20);
        std::free(block);
        return counted;
    }
#endif

private slots:
    void init()
    {
        openWindow();
    }
    void cleanup()
    {
        closeWindow();
    }

    // More changes than the history keeps: exactly the newest StepLimit can be undone, in order, the
    // table then as it was before the oldest of them; redo brings every one back.
    void atMostTheStepLimitIsUndone_data()
    {
        QTest::addColumn<int>("changes");
        QTest::newRow("one below the limit") << UndoHistory::StepLimit - 1;
        QTest::newRow("exactly the limit") << UndoHistory::StepLimit;
        QTest::newRow("one past the limit") << UndoHistory::StepLimit + 1;
        QTest::newRow("well past the limit") << UndoHistory::StepLimit + 37;
    }
    void atMostTheStepLimitIsUndone()
    {
        QFETCH(int, changes);
        // Change k pastes a text of its own into column k % 4 of the first row: the row after each
        // change tells them all apart.
        const auto text = [](int change) { return QStringLiteral("правка %1").arg(change); };
        std::vector<QStringList> states{rowTexts(0)};
        for (int change = 0; change < changes; ++change) {
            QStringList row = states.back();
            row[change % BookTableModel::ColumnCount] = text(change);
            states.push_back(row);
            pasteAt(change % BookTableModel::ColumnCount, 0, text(change));
            QCOMPARE(rowTexts(0), row);
        }
        const int undoable = std::min(changes, UndoHistory::StepLimit);
        QCOMPARE(history().count(), undoable);
        table().setFocus();
        for (int undone = 1; undone <= undoable; ++undone) {
            QVERIFY(history().canUndo());
            press(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(rowTexts(0), states[static_cast<std::size_t>(changes - undone)]);
        }
        // Nothing older is left to undo.
        QVERIFY(!history().canUndo());
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rowTexts(0), states[static_cast<std::size_t>(changes - undoable)]);
        for (int redone = 0; redone < undoable; ++redone)
            press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rowTexts(0), states.back());
        QVERIFY(!history().canRedo());
    }

    // One change whose step alone is over the budget is kept, the only one: it can be undone and
    // redone; the next change forgets it.
    void aStepOverTheBudgetAloneIsKept()
    {
        constexpr std::size_t budget = 4096;
        history().setMinimumBudget(budget);
        const QString large(3000, QChar(u'Ж')); // 6000 bytes of UTF-8
        fill({{large, "", "", ""}, {"", "", "", ""}});
        history().clear();
        // Small changes first, in the last row and off the diagonal.
        pasteAt(1, 1, QStringLiteral("автор"));
        pasteAt(3, 1, QStringLiteral("издатель"));
        QCOMPARE(history().count(), 2);
        // Writing over the large cell: the step keeps its 6000 bytes, the table is small again.
        pasteAt(0, 0, QStringLiteral("коротко"));
        QVERIFY(history().budget() == budget);
        QVERIFY(history().bytes() > budget);
        QCOMPARE(history().count(), 1);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rowTexts(0), (QStringList{large, "", "", ""}));
        QCOMPARE(rowTexts(1), (QStringList{"", "автор", "", "издатель"}));
        // The small changes before it are gone: undo changes nothing more.
        QVERIFY(!history().canUndo());
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rowTexts(1), (QStringList{"", "автор", "", "издатель"}));
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rowTexts(0), (QStringList{"коротко", "", "", ""}));

        // The next change is the newest: the large step is the one forgotten.
        pasteAt(2, 1, QStringLiteral("1967"));
        QCOMPARE(history().count(), 1);
        QVERIFY(history().bytes() <= budget);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rowTexts(1), (QStringList{"", "автор", "", "издатель"}));
        QCOMPARE(rowTexts(0), (QStringList{"коротко", "", "", ""}));
        QVERIFY(!history().canUndo());
    }

    // The budget is the larger of the least one and the table's own texts: steps of equal size are
    // kept while they fit in it, and the one that passes it forgets the oldest.
    void theBudgetIsTheLargerOfTheLeastAndTheTable_data()
    {
        QTest::addColumn<bool>("tableLarger");
        QTest::newRow("table larger than the least budget") << true;
        QTest::newRow("table smaller than the least budget") << false;
    }
    void theBudgetIsTheLargerOfTheLeastAndTheTable()
    {
        QFETCH(bool, tableLarger);
        constexpr int count = 200;
        // Each change writes a text of the same length over the last row's publisher, so that the
        // table keeps its size and every step keeps the same bytes.
        const auto text = [](int change) { return QStringLiteral("изд %1").arg(change, 4, 10, QChar('0')); };
        pasteAt(0, 0, rows(count, QStringLiteral("т")));
        pasteAt(3, count - 1, text(0));
        history().clear();
        pasteAt(3, count - 1, text(1));
        const std::size_t step = history().bytes();
        const std::size_t tableBytes = model().storedBytes();
        // The least budget, when it is the larger, is just as many steps: it is full, not passed.
        const std::size_t least = tableLarger ? tableBytes / 4 : tableBytes * 2 / step * step;
        history().setMinimumBudget(least);
        const std::size_t budget = std::max(least, tableBytes);
        QCOMPARE(history().budget(), budget);
        const auto fit = static_cast<int>(budget / step);
        QVERIFY(fit > 2 && fit < UndoHistory::StepLimit);
        for (int change = 2; change <= fit; ++change) {
            pasteAt(3, count - 1, text(change));
            QCOMPARE(history().count(), change);
        }
        QCOMPARE(history().bytes(), static_cast<std::size_t>(fit) * step);
        QCOMPARE(history().budget(), budget);
        // One more passes the budget: the oldest goes, and as many are kept.
        pasteAt(3, count - 1, text(fit + 1));
        QCOMPARE(history().count(), fit);
        QVERIFY(history().bytes() <= budget);
        QCOMPARE(undoAll(), fit);
        QCOMPARE(cell(3, count - 1), text(1));
        QCOMPARE(cell(0, 0), rows(1, QStringLiteral("т")).section(QLatin1Char('\t'), 0, 0));
    }

    // Emptying the history gives back what it counted, within the C library's rounding: a text the
    // history keeps holds no room beyond its bytes, however the paste read it.
    void emptyingTheHistoryFreesWhatItCounted_data()
    {
        QTest::addColumn<Offer>("how");
        QTest::addColumn<bool>("copiedBack");
        QTest::newRow("qt text, then over it") << Offer::QtText << false;
        QTest::newRow("utf8 offered, then over it") << Offer::Utf8 << false;
        QTest::newRow("own copy pasted back, then over it") << Offer::QtText << true;
    }
    void emptyingTheHistoryFreesWhatItCounted()
    {
#ifndef __GLIBC__
        QSKIP("reads the C library's own count of its memory");
#else
        if (!heapIsCounted())
            QSKIP("the C library does not hand out this program's memory");
        QFETCH(Offer, how);
        QFETCH(bool, copiedBack);
        constexpr int count = 10'000;
        const QString first = rows(count, QStringLiteral("first"));
        const QString second = rows(count, QStringLiteral("second"));
        pasteAt(0, 0, first, how);
        if (copiedBack) {
            press(Qt::Key_A, Qt::ControlModifier);
            press(Qt::Key_C, Qt::ControlModifier);
            clickCell(0, 0);
            press(Qt::Key_V, Qt::ControlModifier);
        }
        pasteAt(0, 0, second, how);
        QCOMPARE(history().count(), copiedBack ? 3 : 2);
        QCOMPARE(rowTexts(0), second.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t')));
        QCOMPARE(rowTexts(count - 1), second.section(QLatin1Char('\n'), count - 1, count - 1).split('\t'));
        QVERIFY(history().bytes() <= history().budget());

        const std::size_t counted = history().bytes();
        const std::size_t before = heapInUse();
        history().clear();
        const std::size_t after = heapInUse();
        QVERIFY(after <= before);
        const std::size_t freed = before - after;
        // Each step, its lists and each text it keeps are a block of their own, rounded up by the
        // library; a block of its own is rounded to pages.
        const std::size_t blocks = 4 * static_cast<std::size_t>(copiedBack ? 3 : 2) + 3;
        const std::size_t slack = 32 * blocks + 3 * 4096;
        const QByteArray figures = QByteArray::number(static_cast<qulonglong>(counted)) + " counted, " +
                                   QByteArray::number(static_cast<qulonglong>(freed)) + " freed";
        QVERIFY2(freed <= counted + slack, figures.constData());
        // Nothing else holds these texts: the history counts no more than it frees either.
        QVERIFY2(counted <= freed + slack, figures.constData());
        QCOMPARE(rowTexts(count - 1), second.section(QLatin1Char('\n'), count - 1, count - 1).split('\t'));
#endif
    }
};

BOOKLIST_TEST_MAIN(UndoBudgetTest)
#include "UndoBudgetTest.moc"
