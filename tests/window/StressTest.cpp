#include "catalogue/Books.h"
#include "window/BookTableModel.h"
#include "window/ResultModel.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

// Large and unusual input through the window: nothing may crash, and every text comes back as typed.
class StressTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QStringList messages;

    void setRows(int rows) { form->bookTable().setDataRowCount(rows); }
    void setCell(int column, int dataRow, const QString& text)
    {
        BookTableModel& table = form->bookTable();
        QVERIFY(table.setData(table.index(dataRow, column), text, Qt::EditRole));
    }
    void show(const QString& years)
    {
        form->Edit1->setText(years);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
    }

private slots:
    void init()
    {
        catalogue::Books.clear();
        messages.clear();
        form = std::make_unique<TForm1>();
        form->setMessageHandler([this](const QString& text) { messages.append(text); });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void megabyteCellTypedIntoTheEditorIsKeptWhole()
    {
        const QString big = QString(1 << 19, QChar(u'Ж')) + QString(1 << 19, QChar('a'));
        QTableView& table = *form->StringGrid1;
        table.setCurrentIndex(table.model()->index(0, 0));
        table.setFocus();
        QTest::keyClick(&table, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->setText(big); // as a paste does
        QCOMPARE(editor->text().size(), big.size());
        setCell(2, 0, "2010");
        show("10");
        QVERIFY(messages.isEmpty());
        QCOMPARE(catalogue::Books[0].Title.size(), std::size_t{3 << 19});
        QCOMPARE(form->result().titles(), QStringList{big});
    }

    void unusualTextsComeBackAsTyped()
    {
        QString loneHigh = QStringLiteral("hi ");
        loneHigh += QChar(0xD83D);
        QString loneLow(QChar(0xDE00));
        loneLow += QStringLiteral(" lo");
        const QStringList texts{QString(QStringLiteral("nul\0inside")),
                                loneHigh,
                                loneLow,
                                QStringLiteral("e\u0301\u0302 combining"),
                                QStringLiteral("עברית ومعها العربية"),
                                QStringLiteral("👨‍👩‍👧 😀"),
                                QStringLiteral("&amp; <b>bold</b> &&")};
        setRows(static_cast<int>(texts.size()));
        for (int row = 0; row < texts.size(); ++row) {
            setCell(0, row, texts[row]);
            setCell(1, row, texts[row]);
            setCell(2, row, "2014");
        }
        show("00");
        QVERIFY(messages.isEmpty());
        QCOMPARE(form->result().titles(), texts);
        for (int row = 0; row < texts.size(); ++row)
            QCOMPARE(form->StringGrid1->model()->index(row, 1).data().toString(), texts[row]);
    }

    void hundredThousandValidRowsAreAllListed()
    {
        constexpr int rows = 100'000;
        setRows(rows);
        for (int row = 0; row < rows; ++row) {
            setCell(0, row, QString::number(row));
            setCell(2, row, QString::number(2000 + row % 15));
        }
        show("14");
        QVERIFY(messages.isEmpty());
        const QStringList titles = form->result().titles();
        QCOMPARE(titles.size(), rows);
        QCOMPARE(titles.front(), QStringLiteral("0"));
        QCOMPARE(titles.back(), QString::number(rows - 1));
    }

    void everyWrongYearOfAThousandIsReportedInRowOrder()
    {
        constexpr int rows = 1'000;
        setRows(rows);
        for (int row = 0; row < rows; ++row) {
            setCell(0, row, QStringLiteral("Книга %1").arg(row));
            setCell(2, row, row % 2 == 0 ? QStringLiteral("20") : QStringLiteral("20г0"));
            setCell(3, row, QString::number(row));
        }
        show("10");
        QCOMPARE(messages.size(), qsizetype{rows});
        for (int row = 0; row < rows; ++row) {
            const auto& expected = row % 2 == 0 ? catalogue::YearLengthMessage : catalogue::YearNumberMessage;
            QCOMPARE(messages[row],
                     QString::fromUtf8(expected.data(), static_cast<qsizetype>(expected.size())));
        }
        QCOMPARE(catalogue::Books.size(), std::size_t{rows});
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(QString::fromStdString(catalogue::Books[static_cast<std::size_t>(row)].Title),
                     QStringLiteral("Книга %1").arg(row));
            QCOMPARE(catalogue::Books[static_cast<std::size_t>(row)].Publisher, std::to_string(row));
        }
        QVERIFY(form->result().titles().isEmpty());
    }

    void tenThousandAddsAndDeletesKeepTheTable()
    {
        setCell(0, 0, "first");
        for (int i = 0; i < 10'000; ++i)
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 10'002);
        setCell(0, 10'000, "last");
        for (int i = 0; i < 10'010; ++i)
            QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->RowCount(), 1);
        QCOMPARE(form->StringGrid1->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Название"));
        for (int i = 0; i < 10'001; ++i)
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->StringGrid1->model()->index(0, 0).data().toString(), QStringLiteral("first"));
        QCOMPARE(form->StringGrid1->model()->index(10'000, 0).data().toString(), QStringLiteral("last"));
    }
};

QTEST_MAIN(StressTest)
#include "StressTest.moc"
