// A table's cells look the same whichever way the cell delegate draws them: from a layout of its own,
// made once and kept, where a text shows on one line, or as Qt's own item delegate does; and again
// after their texts and widths change, where what it kept no longer holds.
#include "SamePixels.h"
#include "window/table/CellDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>

#include <memory>

class CellPaintTest : public QObject {
    Q_OBJECT

private slots:
    void cellsLookAsQtDrawsThem_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<Qt::TextElideMode>("elide");
        QTest::addColumn<bool>("focused");
        for (const char* style : {"Fusion", "Windows"}) {
            const QString name = QString::fromLatin1(style);
            QTest::addRow("%s", style) << name << true << true << Qt::ElideRight << false;
            QTest::addRow("%s, disabled", style) << name << false << true << Qt::ElideRight << false;
            QTest::addRow("%s, unwrapped, cut in the middle", style)
                << name << true << false << Qt::ElideMiddle << false;
            QTest::addRow("%s, focused", style) << name << true << true << Qt::ElideRight << true;
        }
    }
    void cellsLookAsQtDrawsThem()
    {
        QFETCH(QString, style);
        QFETCH(bool, enabled);
        QFETCH(bool, wrapped);
        QFETCH(Qt::TextElideMode, elide);
        QFETCH(bool, focused);
        const std::unique_ptr<QStyle> drawing(QStyleFactory::create(style));
        QVERIFY(drawing);

        // Texts that fit, texts cut, a first word wider than its cell with more after it or none, on
        // two lines, empty, right to left; a coloured, a right-aligned and a marked cell; a selection
        // and the current cell, framed when the table has the focus.
        constexpr int Rows = 8;
        QStandardItemModel model(Rows, 3);
        const char* texts[Rows][3] = {
            {"1869", "Война и мир", "Толстой Лев Николаевич, граф"},
            {"", "Приключения Тома Сойера и Гекльберри Финна", "АСТ"},
            {"2014", "The Name of the Rose", "Эко"},
            {"20г2", "две\nстроки", "Издательство «Азбука-Аттикус»"},
            {"1950", "Ёж", ""},
            {"Very long text indeed", "Пикник на обочине", "Стругацкие"},
            {"Словобезпробелов", "Приключения\tТома Сойера", "Мастер и Маргарита (роман в двух частях)"},
            {"Словобезпробелов и ещё", "ספר עברי ארוך מאוד מאוד", "Достоевскийфёдормихайлович повести"},
        };
        for (int row = 0; row < Rows; ++row)
            for (int column = 0; column < 3; ++column)
                model.setItem(row, column, new QStandardItem(QString::fromUtf8(texts[row][column])));
        model.item(2, 1)->setForeground(Qt::darkGreen);
        model.item(4, 2)->setText(QStringLiteral("справа"));
        model.item(4, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.item(1, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.item(3, 0)->setBackground(QColor(0xF4, 0xA6, 0xA6));

        QTableView view;
        view.setStyle(drawing.get());
        view.setModel(&model);
        // As high as the book table's rows: a line of text, not two.
        view.verticalHeader()->setDefaultSectionSize(24);
        view.setColumnWidth(0, 45);
        view.setColumnWidth(1, 130);
        view.setColumnWidth(2, 150);
        view.resize(420, 280);
        view.setWordWrap(wrapped);
        view.setTextElideMode(elide);
        view.setEnabled(enabled);
        view.selectionModel()->select(QItemSelection(model.index(1, 1), model.index(3, 2)),
                                      QItemSelectionModel::Select);
        view.setCurrentIndex(model.index(2, 2));
        view.setFocus();
        if (focused) {
            // The current cell framed, in an active window: one selected, one not.
            view.show();
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view));
            QVERIFY(view.hasFocus());
            view.setCurrentIndex(model.index(0, 1));
            view.selectionModel()->select(model.index(0, 1), QItemSelectionModel::Select);
        }

        QStyledItemDelegate qtOwn(&view);
        CellDelegate cells(&view);
        const auto compare = [&](const char* when) {
            const auto shot = [&](QAbstractItemDelegate* delegate) {
                view.setItemDelegate(delegate);
                return view.viewport()->grab().toImage();
            };
            const QImage expected = shot(&qtOwn);
            const QImage drawn = shot(&cells);
            QCOMPARE(drawn.size(), expected.size());
            if (const std::optional<QPoint> at = FirstDifferentPixel(drawn, expected))
                QFAIL(qPrintable(QStringLiteral("%1: the pixel at %2, %3 differs (cell %4, %5)")
                                     .arg(QLatin1String(when))
                                     .arg(at->x())
                                     .arg(at->y())
                                     .arg(view.rowAt(at->y()))
                                     .arg(view.columnAt(at->x()))));
        };
        compare("first paint");
        if (QTest::currentTestFailed())
            return;
        compare("painted again");
        if (QTest::currentTestFailed())
            return;
        // The same texts in other widths, and other texts in the same widths.
        view.setColumnWidth(1, 90);
        view.setColumnWidth(2, 200);
        model.item(0, 0)->setText(QStringLiteral("1870"));
        model.item(2, 0)->setText(QStringLiteral("Война и мир"));
        compare("after the change");
    }
};

QTEST_MAIN(CellPaintTest)
#include "CellPaintTest.moc"
