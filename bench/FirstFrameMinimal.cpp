// The least a Qt program can do: one empty window of the main window's size, up to its first frame.
#include "FirstFrame.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(679, 393);
    new ExitOnFirstPaint(&window);
    window.show();
    return QApplication::exec();
}
