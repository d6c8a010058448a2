#include "StartUp.h"
#include "window/Application.h"
#include "window/QtTexts.h"
#include "window/Unit1.h"

#include <QTranslator>

#include <cstdlib>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = HandleArguments(argc, argv))
        return *status;
    if (!ChooseDisplay())
        return EXIT_FAILURE;

    Application application(argc, argv);
    // Desktops find the window's menu entry, and with it its name and icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(BOOKLIST_ID));
    QTranslator qtTexts;
    InstallRussianQtTexts(qtTexts);

    TForm1 Form1;
    application.setFailureSink([&Form1](const QString& text) { Form1.ShowMessage(text.toStdString()); });
    Form1.show();
    const int status = QApplication::exec();
    application.setFailureSink({});
    return status;
}
