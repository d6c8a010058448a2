// A table's cells look the same whichever way the cell delegate draws them: in one text layout where
// a text fits, or as Qt's own item delegate does.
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
        for (const char* style : {"Fusion", "Windows"}) {
            QTest::addRow("%s", style) << QString::fromLatin1(style) << true;
            QTest::addRow("%s, disabled", style) << QString::fromLatin1(style) << false;
        }
    }
    void cellsLookAsQtDrawsThem()
    {
        QFETCH(QString, style);
        QFETCH(bool, enabled);
        const std::unique_ptr<QStyle> drawing(QStyleFactory::create(style));
        QVERIFY(drawing);

        // Texts that fit, texts cut, on two lines, empty; a coloured, a right-aligned and a marked
        // cell; a selection and the current cell.
        QStandardItemModel model(7, 3);
        const char* texts[7][3] = {
            {"1869", "Война и мир", "Толстой Лев Николаевич, граф"},
            {"", "Приключения Тома Сойера и Гекльберри Финна", "АСТ"},
            {"2014", "The Name of the Rose", "Эко"},
            {"20г2", "две\nстроки", "Издательство «Азбука-Аттикус»"},
            {"1950", "Ёж", ""},
            {"Very long text indeed", "Пикник на обочине", "Стругацкие"},
            {"Словобезпробелов", "Приключения\tТома Сойера", "Мастер и Маргарита (роман в двух частях)"},
        };
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 3; ++column)
                model.setItem(row, column, new QStandardItem(QString::fromUtf8(texts[row][column])));
        model.item(2, 1)->setForeground(Qt::darkGreen);
        model.item(4, 2)->setText(QStringLiteral("справа"));
        model.item(4, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.item(3, 0)->setBackground(QColor(0xF4, 0xA6, 0xA6));

        QTableView view;
        view.setStyle(drawing.get());
        view.setModel(&model);
        // As high as the book table's rows: a line of text, not two.
        view.verticalHeader()->setDefaultSectionSize(24);
        view.setColumnWidth(0, 45);
        view.setColumnWidth(1, 130);
        view.setColumnWidth(2, 150);
        view.resize(420, 260);
        view.setEnabled(enabled);
        view.selectionModel()->select(QItemSelection(model.index(1, 1), model.index(3, 2)),
                                      QItemSelectionModel::Select);
        view.setCurrentIndex(model.index(2, 2));
        view.setFocus();

        const auto shot = [&](QAbstractItemDelegate* delegate) {
            view.setItemDelegate(delegate);
            return view.viewport()->grab().toImage();
        };
        QStyledItemDelegate qtOwn(&view);
        CellDelegate cells(&view);
        const QImage expected = shot(&qtOwn);
        const QImage drawn = shot(&cells);
        QCOMPARE(drawn.size(), expected.size());
        if (const std::optional<QPoint> at = FirstDifferentPixel(drawn, expected))
            QFAIL(qPrintable(QStringLiteral("the pixel at %1, %2 differs (cell %3, %4)")
                                 .arg(at->x())
                                 .arg(at->y())
                                 .arg(view.rowAt(at->y()))
                                 .arg(view.columnAt(at->x()))));
    }
};

QTEST_MAIN(CellPaintTest)
#include "CellPaintTest.moc"
