#include "WindowFixture.h"

#include <QMimeData>

#include <array>
#include <cstddef>
#include <cstdlib>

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
    QStringList rowTexts(int row) const
    {
        QStringList texts;
        for (int column = 0; column < BookTableModel::ColumnCount; ++column)
            texts.append(model().index(row, column).data(Qt::EditRole).toString());
        return texts;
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
