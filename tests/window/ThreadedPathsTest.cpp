#include "WindowFixture.h"

#include <QMimeData>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

// The work that the window shares out among threads, each reached as a user reaches it, with the
// results compared to a reading one row at a time: a paste of megabytes, whose text is read in parts
// and whose rows' fresh memory is written ahead; a Show over tens of thousands of rows, which loads them
// side by side; the tens of thousands of titles it lists, whose widths are summed in parts; and a sort
// of those rows, its undo and its redo, which gather the rows in their new order in parts. Under
// ThreadSanitizer (`make sanitize`) these are the window's threads at work.
class ThreadedPathsTest : public WindowFixture {
    Q_OBJECT

private:
    // Past each threshold: more rows than a load reads one at a time, more titles listed than are
    // measured on one thread, and over a megabyte of text.
    static constexpr int Rows = 36'000;
    static constexpr int Years = 20; // the years typed: titles from 1994 on
    static constexpr int FirstListedYear = catalogue::ReferenceYear - Years;

    // Each row's cells in one line, as a spreadsheet copies them: a text of its own in each cell, told
    // apart from the other columns'; the years 1990 to 2012 in turn, so that a Show lists most rows but
    // not all, the first row's year the first one listed, and the rows where the parts of a load meet
    // are not all alike. Made once, for every case.
    static const std::vector<QByteArray>& Lines()
    {
        static const std::vector<QByteArray> lines = [] {
            std::vector<QByteArray> made;
            made.reserve(Rows);
            for (int r = 0; r < Rows; ++r) {
                std::array<char, 128> line{};
                const int size = std::snprintf(line.data(), line.size(),
                                               "Книга номер %d\tАвтор %d-%d\t%d\tИздательство %d/%d", r,
                                               r % 97, r, 1990 + (r + 4) % 23, r % 13, r);
                made.emplace_back(line.data(), size);
            }
            return made;
        }();
        return lines;
    }
    static std::string_view CellOf(const QByteArray& line, int column)
    {
        std::string_view cells(line.constData(), static_cast<std::size_t>(line.size()));
        for (int c = 0; c < column; ++c)
            cells.remove_prefix(std::min(cells.size(), cells.find('\t') + 1));
        return cells.substr(0, cells.find('\t'));
    }
    static void SetCell(QByteArray& line, int column, const QByteArray& text)
    {
        QByteArrayList cells = line.split('\t');
        cells[column] = text;
        line = cells.join('\t');
    }
    // Every seventh row, when `ragged`, cut to its first two cells, and another one with cells past the
    // last column.
    static bool Cut(bool ragged, std::size_t row) { return ragged && row % 7 == 3; }
    static bool Extended(bool ragged, std::size_t row) { return ragged && row % 7 == 5; }
    // The lines ended by `breaks` in turn, the last one only when `closed`.
    static QByteArray Join(const std::vector<QByteArray>& lines, const QByteArrayList& breaks, bool ragged,
                           bool closed)
    {
        QByteArray text;
        text.reserve(64 * Rows);
        for (std::size_t r = 0; r < lines.size(); ++r) {
            text += Cut(ragged, r) ? lines[r].first(lines[r].indexOf('\t', lines[r].indexOf('\t') + 1))
                                   : lines[r];
            if (Extended(ragged, r))
                text += "\tлишнее\tещё";
            if (r + 1 < lines.size() || closed)
                text += breaks[static_cast<qsizetype>(r % static_cast<std::size_t>(breaks.size()))];
        }
        return text;
    }
    static std::string_view View(const QByteArray& bytes)
    {
        return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
    }
    static QString Q(std::string_view text)
    {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    // The year a line's record holds: 0 for one that is not a number.
    static int YearOf(const QByteArray& line)
    {
        const std::string_view year = CellOf(line, 2);
        int value = 0;
        const auto [end, failed] = std::from_chars(year.data(), year.data() + year.size(), value);
        return failed == std::errc() && end == year.data() + year.size() ? value : 0;
    }
    // The titles a Show lists from `lines`, in their order.
    static std::vector<std::string_view> Listed(const std::vector<QByteArray>& lines)
    {
        std::vector<std::string_view> titles;
        for (const QByteArray& line : lines)
            if (YearOf(line) >= FirstListedYear)
                titles.push_back(CellOf(line, 0));
        return titles;
    }
    // The first record that does not hold its line's texts and year, or -1.
    static int FirstDifferentBook(const std::vector<QByteArray>& lines)
    {
        for (std::size_t r = 0; r < lines.size(); ++r) {
            const catalogue::TBooks& book = catalogue::Books.at(r);
            if (book.Title != CellOf(lines[r], 0) || book.Author != CellOf(lines[r], 1) ||
                book.Year != YearOf(lines[r]) || book.Publisher != CellOf(lines[r], 3))
                return static_cast<int>(r);
        }
        return -1;
    }

    // Pastes `text`, offered as UTF-8, into the first cell with Ctrl+V.
    void paste(const QByteArray& text)
    {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain;charset=utf-8"), text);
        clipboard().setMimeData(data);
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
    }
    // The first row whose cells differ from `lines` (the cut ones' last two empty), or -1.
    int firstDifferentRow(const std::vector<QByteArray>& lines, bool ragged) const
    {
        for (std::size_t r = 0; r < lines.size(); ++r)
            for (int c = 0; c < BookTableModel::ColumnCount; ++c)
                if (model().cellText(static_cast<int>(r), c) !=
                    (Cut(ragged, r) && c >= 2 ? std::string_view() : CellOf(lines[r], c)))
                    return static_cast<int>(r);
        return -1;
    }
    // How wide the result list draws `titles`, found in lists short enough to be measured on this
    // thread alone: the widest of them.
    int widthInShortLists(const std::vector<std::string_view>& titles) const
    {
        constexpr std::size_t Short = 10'000;
        int widest = 0;
        for (std::size_t from = 0; from < titles.size(); from += Short) {
            catalogue::TTitleList list;
            for (std::size_t i = from; i < std::min(from + Short, titles.size()); ++i)
                list.append(titles[i]);
            ResultModel alone;
            alone.setTitles(std::move(list), form->Label1->font());
            widest = std::max(widest, alone.index(0).data(Qt::SizeHintRole).toSize().width());
        }
        return widest;
    }

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void aPasteOfMegabytesIsReadInPartsAsRowByRow_data()
    {
        QTest::addColumn<QByteArrayList>("breaks");
        QTest::addColumn<bool>("ragged");
        QTest::addColumn<bool>("closed");
        QTest::newRow("line feeds, the last row open") << QByteArrayList{"\n"} << false << false;
        QTest::newRow("CR LF after every row") << QByteArrayList{"\r\n"} << false << true;
        QTest::newRow("both in turn, rows short and long") << QByteArrayList{"\n", "\r\n"} << true << true;
    }
    void aPasteOfMegabytesIsReadInPartsAsRowByRow()
    {
        QFETCH(QByteArrayList, breaks);
        QFETCH(bool, ragged);
        QFETCH(bool, closed);
        const std::vector<QByteArray>& lines = Lines();
        const QByteArray text = Join(lines, breaks, ragged, closed);
        QVERIFY(text.size() > (1 << 20));
        paste(text);
        QTRY_COMPARE(form->RowCount(), Rows + 1);
        QVERIFY(messages.isEmpty());
        QCOMPARE(firstDifferentRow(lines, ragged), -1);
        // The first and last rows as the table shows them, and the empty one a paste leaves past them.
        QCOMPARE(cell(0, 0), QStringLiteral("Книга номер 0"));
        QCOMPARE(cell(3, 0), QStringLiteral("Издательство 0/0"));
        QCOMPARE(cell(0, Rows - 1), QStringLiteral("Книга номер %1").arg(Rows - 1));
        QCOMPARE(cell(3, Rows - 1), QStringLiteral("Издательство %1/%2").arg((Rows - 1) % 13).arg(Rows - 1));
        QCOMPARE(cell(0, Rows), QString());
    }

    void aShowOverTensOfThousandsOfRowsListsAsRowByRow_data()
    {
        QTest::addColumn<int>("wrongRow");
        QTest::newRow("every year right") << -1;
        QTest::newRow("a wrong year in the first row") << 0;
        QTest::newRow("a wrong year in a later part") << 25'001;
        QTest::newRow("a wrong year in the last row") << Rows - 1;
    }
    void aShowOverTensOfThousandsOfRowsListsAsRowByRow()
    {
        QFETCH(int, wrongRow);
        std::vector<QByteArray> lines = Lines();
        if (wrongRow >= 0)
            SetCell(lines[static_cast<std::size_t>(wrongRow)], 2, "20x0");
        // The widest title is drawn widest but is not the longest in bytes, in the last part of the
        // list: a width found from the longest line, the first lines or the first parts alone is less.
        constexpr std::size_t WidestRow = Rows - 2;
        SetCell(lines[WidestRow], 2, "2014");
        const int othersWidth = widthInShortLists(Listed(lines));
        QByteArray widest = "W";
        while (widthInShortLists({View(widest)}) <= othersWidth)
            widest += 'W';
        QVERIFY(View(widest).size() < CellOf(lines[WidestRow], 0).size());
        SetCell(lines[WidestRow], 0, widest);
        const std::vector<std::string_view> listed = Listed(lines);
        QVERIFY(listed.size() > 25'000); // widths are summed in parts from 21,000 titles on

        paste(Join(lines, {"\n"}, false, true));
        QTRY_COMPARE(form->RowCount(), Rows + 1);
        show(QString::number(Years));
        // Every title listed, in order; the first and last as the list shows them.
        const catalogue::TTitleList& shown = form->Label1->result().list();
        QCOMPARE(shown.size(), listed.size());
        std::size_t firstDifferent = 0;
        while (firstDifferent < listed.size() && shown[firstDifferent] == listed[firstDifferent])
            ++firstDifferent;
        QCOMPARE(firstDifferent, listed.size());
        const ResultModel& result = form->Label1->result();
        QCOMPARE(result.index(0).data().toString(), Q(listed.front()));
        QCOMPARE(result.index(result.rowCount() - 1).data().toString(), Q(listed.back()));
        const int width = result.index(0).data(Qt::SizeHintRole).toSize().width();
        QCOMPARE(width, widthInShortLists(listed));
        QVERIFY(width > othersWidth);

        // Every record holds its row's texts and year; a wrong year is reported once, for its own row.
        QCOMPARE(catalogue::Books.size(), std::size_t{Rows});
        QCOMPARE(FirstDifferentBook(lines), -1);
        QCOMPARE(Q(catalogue::Books.front().Author), Q(CellOf(lines.front(), 1)));
        QCOMPARE(Q(catalogue::Books.back().Publisher), Q(CellOf(lines.back(), 3)));
        if (wrongRow < 0) {
            QVERIFY(messages.isEmpty());
            return;
        }
        QCOMPARE(messages, QStringList{YearNumber});
        QVERIFY2(messageDetails.front().startsWith(QStringLiteral("Строка %1:").arg(wrongRow + 1)),
                 qPrintable(messageDetails.front()));
        QVERIFY(model().index(wrongRow, 2).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model().index(wrongRow == 0 ? 1 : wrongRow - 1, 2).data(Qt::BackgroundRole).isValid());
    }

    // A sort of tens of thousands of rows moves them in parts side by side, and so do its undo and
    // redo: every row where the order puts it, its mark with it.
    void aSortOfTensOfThousandsOfRowsMovesThemInParts()
    {
        std::vector<QByteArray> lines = Lines();
        constexpr int WrongRow = 1'234;
        SetCell(lines[WrongRow], 2, "20x0");
        paste(Join(lines, {"\n"}, false, true));
        QTRY_COMPARE(form->RowCount(), Rows + 1);
        show(QString::number(Years));
        QCOMPARE(messages, QStringList{YearNumber});
        // By year, the rows of one year as they were, and the text that is no year after every year.
        std::vector<QByteArray> sorted = lines;
        std::stable_sort(sorted.begin(), sorted.end(), [](const QByteArray& a, const QByteArray& b) {
            const int first = YearOf(a) == 0 ? INT_MAX : YearOf(a);
            const int second = YearOf(b) == 0 ? INT_MAX : YearOf(b);
            return first < second;
        });
        QVERIFY(sorted != lines);
        const auto marked = [this](int row) {
            return model().index(row, 2).data(Qt::BackgroundRole).isValid();
        };
        clickCell(2, 0);
        QTest::keyClick(&table(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(firstDifferentRow(sorted, false), -1);
        QVERIFY(marked(Rows - 1));
        QVERIFY(!marked(WrongRow));
        QTest::keyClick(&table(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(firstDifferentRow(lines, false), -1);
        QVERIFY(marked(WrongRow));
        QVERIFY(!marked(Rows - 1));
        QTest::keyClick(&table(), Qt::Key_Y, Qt::ControlModifier);
        QTRY_COMPARE(firstDifferentRow(sorted, false), -1);
        QVERIFY(marked(Rows - 1));
    }
};

BOOKLIST_TEST_MAIN(ThreadedPathsTest)
#include "ThreadedPathsTest.moc"
