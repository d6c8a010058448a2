// The least a Qt program with this window can do: a window of the main window's size holding a
// 4-column table with its header, up to its first frame.
#include "FirstFrame.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(679, 393);
    QStandardItemModel model(1, 4);
    model.setHorizontalHeaderLabels({"Название", "Автор", "Год издания", "Издательство"});
    QTableView table(&window);
    table.setGeometry(0, 0, 449, 329);
    table.setModel(&model);
    new ExitOnFirstPaint(&window);
    window.show();
    return QApplication::exec();
}
