// The program's own start-up, as main does it, up to the window's first frame.
#include "FirstFrame.h"
#include "window/QtTexts.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTranslator qtTexts;
    InstallRussianQtTexts(qtTexts);
    TForm1 Form1;
    new ExitOnFirstPaint(&Form1);
    Form1.show();
    return QApplication::exec();
}
