#include "WindowFixture.h"

#include "window/text/ShownText.h"
#include "window/text/Utf8.h"

#include <QClipboard>
#include <QFontInfo>
#include <QHeaderView>
#include <QMimeData>

// A literal's bytes, NULs included.
template <std::size_t Size> QByteArray Bytes(const char (&literal)[Size])
{
    // The size comes from the array, because a constructor given only the pointer would stop at
    // the first NUL. One is taken off for the terminator: "a\0b" is an array of 4 and gives 3
    // bytes.
    return QByteArray(literal, Size - 1);
}

// Large and unusual input through the window: nothing may crash, and every text comes back as typed.
class StressTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void fullCellTypedIntoTheEditorIsKeptWhole()
    {
        // Half the text takes two bytes a character in UTF-8 and the rest one, so a limit counted
        // in bytes would show itself. The second part takes what the division leaves over, so the
        // total is exact for an odd limit too.
        constexpr int half = BookTableModel::MaxCellCharacters / 2;
        const QString big =
            QString(half, QChar(u'Ж')) + QString(BookTableModel::MaxCellCharacters - half, QChar('a'));
        table().setCurrentIndex(table().model()->index(0, 0));
        table().setFocus();
        press(Qt::Key_F2);
        // F2 opens the editor and moves the focus into it, so the focus widget is the only handle
        // needed. The cast gives null if no line edit was opened.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QGuiApplication::clipboard()->setText(big);
        press(Qt::Key_V, Qt::ControlModifier);
        // Fails if the editor's own maximum length cuts the paste before the model sees it.
        QCOMPARE(editor->text().size(), big.size());
        // No Enter has been sent to the editor, so the long title gets into the records only if
        // the open text is committed before Show reads the table.
        setCell(2, 0, "2010");
        show("10");
        QVERIFY(messages.isEmpty());
        // Titles are stored as UTF-8, so this counts bytes. With a limit of 10 it would be 2 * 5 +
        // 5 = 15.
        QCOMPARE(catalogue::Books[0].Title.size(),
                 std::size_t{2 * half + BookTableModel::MaxCellCharacters - half});
        QCOMPARE(result(), QStringList{big});
    }

    void unusualTextsComeBackAsTyped()
    {
        // One half of a surrogate pair without the other has no valid UTF-8 form. A plain
        // conversion would put a replacement character in its place, and the text would not come
        // back as typed.
        QString loneHigh = QStringLiteral("hi ");
        loneHigh += QChar(0xD83D);
        QString loneLow(QChar(0xDE00));
        loneLow += QStringLiteral(" lo");
        // The literal carries its length, so the NUL inside does not end the text. The last entry
        // would change if any step read it as markup or as a shortcut's ampersand.
        const QStringList texts{QString(QStringLiteral("nul\0inside")),
                                loneHigh,
                                loneLow,
                                QStringLiteral("e\u0301\u0302 combining"),
                                QStringLiteral("עברית ومعها العربية"),
                                QStringLiteral("👨‍👩‍👧 😀"),
                                QStringLiteral("&amp; <b>bold</b> &&")};
        // The rows must exist before they are filled. This count leaves out the header, which
        // form->RowCount() includes.
        model().setDataRowCount(static_cast<int>(texts.size()));
        for (int row = 0; row < texts.size(); ++row) {
            setCell(0, row, texts[row]);
            setCell(1, row, texts[row]);
            setCell(2, row, "2014");
        }
        show("00");
        QVERIFY(messages.isEmpty());
        QCOMPARE(result(), texts);
        // The grid is read as well as the result list, since each has its own way from the stored
        // text to what is displayed.
        for (int row = 0; row < texts.size(); ++row)
            QCOMPARE(form->StringGrid1->model()->index(row, 1).data().toString(), texts[row]);
    }

    void textOfferedAsUtf8PastesAsQtReadsIt_data()
    {
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<QStringList>("cells");
        const QString replacement(QChar::ReplacementCharacter);
        // The line break at the end closes the row and belongs to no cell; the NUL stays inside
        // the second cell.
        QTest::newRow("text") << Bytes("Война\t😀 и\0мир\n")
                              << QStringList{"Война", QString(QStringLiteral("😀 и\0мир"))};
        // The mark is expected to vanish and not to become an invisible first character of the
        // title.
        QTest::newRow("byte order mark at the start")
            << QByteArray("\xEF\xBB\xBFКнига\tавтор") << QStringList{"Книга", "автор"};
        // A lone continuation byte becomes one replacement character. The three bytes ED A0 80
        // would encode a surrogate, which UTF-8 forbids, so each of them is replaced separately
        // and the second cell has three.
        QTest::newRow("bytes that are not text")
            << QByteArray("a\x80z\t\xED\xA0\x80\n")
            << QStringList{"a" + replacement + "z", QString(3, replacement[0])};
    }
    void textOfferedAsUtf8PastesAsQtReadsIt()
    {
        QFETCH(QByteArray, offered);
        QFETCH(QStringList, cells);
        // As a program that offers its text as UTF-8 puts it on the clipboard.
        auto* data = new QMimeData;
        // Set as raw bytes under this format, since setText would take a QString and the malformed
        // input could not be expressed. The clipboard takes ownership of the object below, so it
        // is not deleted here.
        data->setData(QStringLiteral("text/plain;charset=utf-8"), offered);
        QGuiApplication::clipboard()->setMimeData(data);
        // Checks the expectation itself against Qt's reading of the same clipboard, before the
        // table is involved. One closing line break is dropped, then the tabs divide the cells.
        QCOMPARE(QGuiApplication::clipboard()->text().chopped(offered.endsWith('\n') ? 1 : 0).split(u'\t'),
                 cells);
        // The paste is two columns wide, so the third must keep its text.
        setCell(2, 0, "keep");
        table().setFocus();
        table().setCurrentIndex(model().index(0, 0));
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(model().index(0, 0).data(Qt::EditRole).toString(), cells[0]);
        QCOMPARE(model().index(0, 1).data(Qt::EditRole).toString(), cells[1]);
        QCOMPARE(cell(2, 0), QStringLiteral("keep"));
        // Still the header and one row: a closing line break must not add an empty row.
        QCOMPARE(form->RowCount(), 2);
    }

    void ownCopyOfUnusualTextsPastesBackUnchanged()
    {
        QString loneHigh = QStringLiteral("hi ");
        loneHigh += QChar(0xD83D);
        // Each text endangers a tab-separated copy differently: half a surrogate pair, quotation
        // marks, and a tab beside a NUL that must not be taken for a column boundary.
        const QStringList texts{loneHigh, QStringLiteral("👨‍👩‍👧 \"q\""),
                                QString(QStringLiteral("nul\0\tinside"))};
        model().setDataRowCount(2);
        for (int column = 0; column < texts.size(); ++column)
            setCell(column, 0, texts[column]);
        table().setFocus();
        table().setCurrentIndex(model().index(0, 0));
        table().selectionModel()->select(QItemSelection(model().index(0, 0), model().index(0, 2)),
                                         QItemSelectionModel::ClearAndSelect);
        press(Qt::Key_C, Qt::ControlModifier);
        // Pasting one row down and one column to the right puts the three cells in columns 1 to 3,
        // the last of the table, so the copy cannot be confused with its source.
        table().setCurrentIndex(model().index(1, 1));
        press(Qt::Key_V, Qt::ControlModifier);
        for (int column = 0; column < texts.size(); ++column)
            QCOMPARE(model().index(1, column + 1).data(Qt::EditRole).toString(), texts[column]);
    }

    void hundredThousandValidRowsAreAllListed()
    {
        constexpr int rows = 100'000;
        model().setDataRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            setCell(0, row, QString::number(row));
            // The years run from 2000 to 2014 and start over, so neighbouring rows differ while
            // every one of them is expected in the list.
            setCell(2, row, QString::number(2000 + row % 15));
        }
        show("14");
        QVERIFY(messages.isEmpty());
        const QStringList titles = result();
        QCOMPARE(titles.size(), rows);
        QCOMPARE(titles.front(), QStringLiteral("0"));
        QCOMPARE(titles.back(), QString::number(rows - 1));

        // Shown again after edits at both ends: the records follow the cells, the wrong year is named.
        setCell(0, 1, QStringLiteral("Второй"));
        setCell(2, rows - 1, QStringLiteral("20x0"));
        show("14");
        QCOMPARE(messages.size(), qsizetype{1});
        QCOMPARE(messages.front(), MessageText(catalogue::YearNumberMessage));
        // The row with the wrong year drops out of the list, so it is one shorter and now ends
        // with the title of row rows - 2. Its record stays in Books, with the year 0.
        const QStringList again = result();
        QCOMPARE(again.size(), rows - 1);
        QCOMPARE(again[1], QStringLiteral("Второй"));
        QCOMPARE(again.back(), QString::number(rows - 2));
        QCOMPARE(FromUtf8(catalogue::Books[1].Title), QStringLiteral("Второй"));
        QCOMPARE(catalogue::Books.back().Year, 0);
    }

    void everyWrongYearOfAThousandIsReportedInRowOrder()
    {
        constexpr int rows = 1'000;
        model().setDataRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            setCell(0, row, QStringLiteral("Книга %1").arg(row));
            // Even rows have a year that is too short. Odd rows have four characters but five
            // bytes, because г takes two in UTF-8; the expected message is the one about the
            // number, so the length must be counted in characters.
            setCell(2, row, row % 2 == 0 ? QStringLiteral("20") : QStringLiteral("20г0"));
            setCell(3, row, QString::number(row));
        }
        show("10");
        // One message for each row: Show goes on after a wrong year and does not stop at the
        // first.
        QCOMPARE(messages.size(), qsizetype{rows});
        for (int row = 0; row < rows; ++row) {
            const auto& expected = row % 2 == 0 ? catalogue::YearLengthMessage : catalogue::YearNumberMessage;
            QCOMPARE(messages[row], MessageText(expected));
        }
        // A wrong year keeps a book off the list but not out of the records, which still follow
        // the rows one to one.
        QCOMPARE(catalogue::Books.size(), std::size_t{rows});
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(FromUtf8(catalogue::Books[static_cast<std::size_t>(row)].Title),
                     QStringLiteral("Книга %1").arg(row));
            QCOMPARE(catalogue::Books[static_cast<std::size_t>(row)].Publisher, std::to_string(row));
        }
        QVERIFY(result().isEmpty());
    }

    // Add row and Delete row change only how many rows are shown. Delete row past the last row leaves
    // the header; Add row then brings the deleted rows back with their texts, top to bottom, and past
    // them adds empty rows.
    void addAndDeleteRowPastTheEndsKeepTheHeaderAndTheDeletedRows()
    {
        const QList<QStringList> books{{"Идиот", "Достоевский", "1869", "Русский вестник"},
                                       {"Обломов", "Гончаров", "1859", "Отечественные записки"},
                                       {"Чевенгур", "Платонов", "1988", "Советский писатель"}};
        const auto shownRows = [this] {
            QList<QStringList> rows;
            for (int row = 0; row < table().model()->rowCount(); ++row)
                rows.append({cell(0, row), cell(1, row), cell(2, row), cell(3, row)});
            return rows;
        };
        const auto headers = [this] {
            QStringList titles;
            for (int column = 0; column < table().model()->columnCount(); ++column)
                titles.append(table().model()->headerData(column, Qt::Horizontal).toString());
            return titles;
        };
        // The first row is the one the window opens with; the others come from Add row.
        for (int column = 0; column < 4; ++column)
            setCell(column, 0, books[0][column]);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        for (int row = 1; row < books.size(); ++row)
            for (int column = 0; column < 4; ++column)
                setCell(column, row, books[row][column]);
        QCOMPARE(shownRows(), books);

        // Two clicks more than there are rows.
        const int rows = static_cast<int>(books.size());
        for (int click = 1; click <= rows + 2; ++click) {
            QTest::mouseClick(form->Button2, Qt::LeftButton);
            const int left = std::max(rows - click, 0);
            QCOMPARE(form->RowCount(), left + 1);
            QCOMPARE(shownRows(), books.first(left));
        }
        QCOMPARE(headers(), (QStringList{"Название", "Автор", "Год издания", "Издательство"}));
        QVERIFY(table().horizontalHeader()->isVisible());

        // One click more than there were rows: the last row added is empty.
        const QList<QStringList> addedBack = books + QList<QStringList>{{"", "", "", ""}};
        for (int click = 1; click <= rows + 1; ++click) {
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            QCOMPARE(form->RowCount(), click + 1);
            QCOMPARE(shownRows(), addedBack.first(click));
        }
        QCOMPARE(headers(), (QStringList{"Название", "Автор", "Год издания", "Издательство"}));
    }

    void pasteIsBoundedByWhatItMayWrite()
    {
        setCell(0, 0, "keep");
        table().setFocus();
        table().setCurrentIndex(model().index(0, 0));
        // Line breaks past the row limit: a message, and nothing written.
        QGuiApplication::clipboard()->setText(QString(16 << 20, QLatin1Char('\n')));
        // The text holds 16 << 20 = 16,777,216 line breaks, so the refusal has to come before any
        // row is added.
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("keep"));
        // An unclosed quote at the start does not hide the rows below it from the limit.
        QString quoted = QStringLiteral("\"");
        // The loop includes the limit itself, which makes one line more than may be pasted. If the
        // opening quote swallowed the rest as a single cell, the count would be one row and the
        // paste would pass.
        for (int row = 0; row <= BookTable::MaxPastedRows; ++row)
            quoted += QStringLiteral("t\t2000\n");
        QGuiApplication::clipboard()->setText(quoted);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("keep"));

        // Tabs past the last column: only the table's four cells are written.
        QGuiApplication::clipboard()->setText(QStringLiteral("a\tb") + QString(16 << 20, QLatin1Char('\t')) +
                                              QStringLiteral("z"));
        // Too many columns is no error, unlike too many rows: the message count stays at 2 and the
        // surplus is dropped.
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("a"));
        QCOMPARE(cell(1, 0), QStringLiteral("b"));
        // The z lies millions of columns to the right. The fourth cell being empty shows that it
        // was discarded and not moved into the last column.
        QCOMPARE(cell(3, 0), QString());
    }

    void longTextsAreDrawnInPartAndKeptWhole()
    {
        // The distinct ending makes a text cut short visible in the comparisons, not only in its
        // length.
        const QString big =
            QString(BookTableModel::MaxCellCharacters - 3, QChar(u'Ж')) + QStringLiteral("end");
        setCell(0, 0, big);
        setCell(2, 0, "2010");
        const QString shown = model().index(0, 0).data(Qt::DisplayRole).toString();
        // The one character beyond the limit is the ellipsis that marks the cut. Only the display
        // role is shortened; the edit role, which copying must match, gives the whole text.
        QVERIFY(shown.size() <= MaxShownCharacters + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QCOMPARE(model().index(0, 0).data(Qt::EditRole).toString(), big);
        // Painting is forced here so that the long cell really goes through the drawing code; the
        // picture itself is not examined.
        table().grab();

        table().setFocus();
        table().setCurrentIndex(model().index(0, 0));
        press(Qt::Key_C, Qt::ControlModifier);
        // A copy from the table ends its row with a line break, while the copy from the result
        // list below has none after its single title.
        QCOMPARE(QGuiApplication::clipboard()->text(), big + QLatin1Char('\n'));

        show("10");
        const QAbstractItemModel& listed = *form->Label1->model();
        QVERIFY(listed.index(0, 0).data().toString().size() <= MaxShownCharacters + 1);
        QCOMPARE(result(), QStringList{big});
        form->Label1->grab();
        form->Label1->setFocus();
        form->Label1->selectAll();
        press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), big);
    }

    void resultMeasuresInAnyFont()
    {
        ResultModel titles;
        // The titles are handed over as one string in which a carriage return ends each title, so
        // two of them give two rows.
        titles.setTitles("Книга\rBook\r", QFont());
        QCOMPARE(titles.rowCount(), 2);
        QVERIFY(titles.index(0).data(Qt::SizeHintRole).toSize().width() > 0);
    }

    // The list is as wide as its widest line, wherever that line is and however short in bytes: the
    // lines that are not measured must be those that cannot be wider.
    void resultIsAsWideAsItsWidestLine()
    {
        // A new model for each call, so that no width kept from an earlier list can answer for
        // this one. The size hint of the first row stands for the whole list, wherever the widest
        // line is.
        const auto width = [](const QStringList& lines) {
            ResultModel model;
            catalogue::TTitleList titles;
            for (const QString& line : lines)
                titles.append(line.toStdString());
            model.setTitles(std::move(titles), QFont());
            return model.index(0).data(Qt::SizeHintRole).toSize().width();
        };
        const QString narrow = QString(40, QChar(u'i'));
        // `part` repeated between `before` and `after` until the line is drawn wider than `narrow` in this
        // machine's font: it then takes fewer bytes than `narrow` wherever `part` is drawn wider per byte
        // than "i", so the line longest in bytes is not the widest.
        const auto widerThanNarrow = [&](const QString& part, const QString& before = {},
                                         const QString& after = {}) {
            // The second condition bounds the loop: in a font where the part never gets wider than
            // the narrow line, it stops by 40 characters, and the check of the fixture further
            // down fails instead of the test hanging.
            QString repeated = part;
            while (width({before + repeated + after}) <= width({narrow}) && repeated.size() < narrow.size())
                repeated += part;
            return before + repeated + after;
        };
        const QString wide = widerThanNarrow(QStringLiteral("W"));
        const QString cyrillic = widerThanNarrow(QStringLiteral("Ж"));
        const QString han = widerThanNarrow(QStringLiteral("中"));
        const QString broken =
            widerThanNarrow(QStringLiteral("\r"), QStringLiteral("a"), QStringLiteral("b"));
        // The widest line comes last, first or in the middle, so measuring only the ends of a list
        // would not pass.
        const QList<QStringList> lists{{narrow, wide},     {wide, narrow, narrow},
                                       {narrow, cyrillic}, {han, narrow},
                                       {narrow, broken},   {cyrillic, narrow, han, broken, wide}};
        for (const QStringList& lines : lists) {
            // The reference is built from lists of a single line, where there is nothing to skip,
            // so it does not depend on the choice of lines being tested.
            int widest = 0;
            for (const QString& line : lines)
                widest = std::max(widest, width({line}));
            // The fixture is worth its name only if the line longest in bytes is not the widest.
            QVERIFY(width({narrow}) < widest);
            QCOMPARE(width(lines), widest);
            // The same lines in a list long enough to be measured in parts: on the very last line, the
            // first, and inside the parts.
            QStringList many(30'000, narrow);
            // One place for each line of the longest list above, which has five; at() throws if a
            // longer list is added without more places.
            const std::array<qsizetype, 5> places{many.size() - 1, 0, 11'111, 18'000, 29'000};
            for (qsizetype i = 0; i < lines.size(); ++i)
                many[places.at(static_cast<std::size_t>(i))] = lines[i];
            QCOMPARE(width(many), widest);
            // The same number of lines without a wide one must come out narrow, so the width above
            // is due to the lines put in and not to the length of the list.
            QCOMPARE(width(QStringList(many.size(), narrow)), width({narrow}));
        }
    }

    // A model shown titles again keeps their width only when they are the same titles in the same
    // font: the same text divided into other titles, or another font, is measured anew.
    void resultMeasuresAgainWhatChanged()
    {
        const auto list = [](const QStringList& lines) {
            catalogue::TTitleList titles;
            for (const QString& line : lines)
                titles.append(line.toStdString());
            return titles;
        };
        const auto width = [](const ResultModel& model) {
            return model.index(0).data(Qt::SizeHintRole).toSize().width();
        };
        // Gives the width from a model that has never held other titles, as the reference for the
        // reused model below.
        const auto freshWidth = [&](const QStringList& lines, const QFont& font) {
            ResultModel model;
            model.setTitles(list(lines), font);
            return width(model);
        };
        // Both joined as "W\riii\ri\r"; the first has the wide letter in its widest line.
        const QStringList first{QStringLiteral("W\riii"), QStringLiteral("i")};
        const QStringList second{QStringLiteral("W"), QStringLiteral("iii\ri")};
        QFont larger;
        // QFontInfo gives the pixel size really in use; QFont::pixelSize() is -1 when a font is
        // set in points.
        larger.setPixelSize(QFontInfo(QFont()).pixelSize() * 3);
        // Without a difference here, a model that wrongly kept its old width would pass unnoticed.
        QVERIFY(freshWidth(first, QFont()) != freshWidth(second, QFont()));

        // One model goes through every change in turn: first titles, the same characters divided
        // anew, the same titles again, then only the font.
        ResultModel model;
        model.setTitles(list(first), QFont());
        QCOMPARE(width(model), freshWidth(first, QFont()));
        model.setTitles(list(second), QFont());
        QCOMPARE(width(model), freshWidth(second, QFont()));
        model.setTitles(list(second), QFont());
        QCOMPARE(width(model), freshWidth(second, QFont()));
        model.setTitles(list(second), larger);
        QCOMPARE(width(model), freshWidth(second, larger));
        // The larger font must really widen the line, or the comparison above would also hold for
        // a width left from the smaller one.
        QVERIFY(width(model) > freshWidth(second, QFont()));
    }
};

BOOKLIST_TEST_MAIN(StressTest)
#include "StressTest.moc"
