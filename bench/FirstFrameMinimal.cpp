// The least a Qt program can do: one empty window of the main window's size, up to its first frame.
// With the argument "text" the window shows one line of text, which makes Qt load its fonts.
#include "FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
    const bool withText = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.resize(679, 393);
    if (withText)
        new QLabel(QStringLiteral("Название"), &window);
    new ExitOnFirstPaint(&window);
    window.show();
    return QApplication::exec();
}
