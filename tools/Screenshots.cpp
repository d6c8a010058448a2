// Renders the window as users see it, to PNG files in the folder given: the window after a Show, at
// its designed size, at 1280 x 900 and maximised; the marks of wrong years in a light and a dark
// palette, the context menus and a cell's tool tip.
// `make screenshots` writes them to build/screenshots and copies the first, screenshot.png, to data/.
#include "window/table/BookTable.h"
#include "window/table/BookTableModel.h"
#include "window/CommandButton.h"
#include "window/QtTexts.h"
#include "window/result/ResultList.h"
#include "window/Unit1.h"
#include "window/YearsField.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHelpEvent>
#include <QMenu>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

namespace {

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 60));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(60, 110, 180));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    return dark;
}

void FillBooks(TForm1& form)
{
    const QList<QStringList> books{{"Мастер и Маргарита", "Булгаков", "2010", "АСТ"},
                                   {"Война и мир", "Толстой", "1869", "Русский вестник"},
                                   {"Приключения Тома Сойера и Гекльберри Финна", "Твен", "2005", "Эксмо"},
                                   {"Пикник на обочине", "Стругацкие", "20г2", "Азбука"},
                                   {"Хоббит", "Толкин", "2013", "АСТ"},
                                   {"Улитка на склоне", "Стругацкие", "", "Азбука"}};
    BookTableModel& model = form.StringGrid1->cells();
    model.setDataRowCount(static_cast<int>(books.size()));
    for (int row = 0; row < books.size(); ++row)
        for (int column = 0; column < 4; ++column)
            model.setData(model.index(row, column), books[row][column], Qt::EditRole);
}

// Opens a widget's context menu and saves it, closing it again.
void SaveContextMenu(QWidget* target, QWidget* receiver, const QString& path)
{
    QTimer::singleShot(50, [path] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu->grab().save(path);
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), target->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(receiver, &event);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QTranslator qtTexts;
    InstallRussianQtTexts(qtTexts);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
        TForm1 form;
        form.setMessageHandler([](const QString&, bool) { return MessageAnswer::Ok; });
        FillBooks(form);
        form.Edit1->setText(QStringLiteral("15"));
        form.show();
        form.Button3->click();
        QCoreApplication::processEvents();
        form.grab().save(folder.filePath(dark ? "window-dark.png" : "screenshot.png"));
        if (dark)
            continue;

        // Larger, the table and the list take the room.
        form.resize(1280, 900);
        if (!QTest::qWaitFor([&] { return form.size() == QSize(1280, 900); }))
            return 1;
        form.grab().save(folder.filePath("window-1280x900.png"));
        form.showMaximized();
        if (!QTest::qWaitFor([&] { return form.size() != QSize(1280, 900); }))
            return 1;
        form.grab().save(folder.filePath("window-maximised.png"));
        form.showNormal();
        form.resize(679, 393);
        if (!QTest::qWaitFor([&] { return form.size() == QSize(679, 393); }))
            return 1;

        form.Edit1->setText(QStringLiteral("1"));
        form.Button3->click();
        form.grab().save(folder.filePath("window-wrong-years.png"));

        // Where the keyboard focus is, on a button and on the list.
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            return 1;
        form.Button3->setFocus();
        // As a keyboard user gets there: Tab from the Show button, past the years field and the list.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        form.grab().save(folder.filePath("focus-button.png"));

        SaveContextMenu(form.StringGrid1, form.StringGrid1->viewport(), folder.filePath("menu-table.png"));
        SaveContextMenu(form.Label1, form.Label1->viewport(), folder.filePath("menu-result.png"));

        const QRect cell = form.StringGrid1->visualRect(form.StringGrid1->cells().index(2, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(), form.StringGrid1->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(form.StringGrid1->viewport(), &help);
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible())
                widget->grab().save(folder.filePath("tooltip.png"));
    }
    return 0;
}
