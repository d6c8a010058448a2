#include "window/Application.h"
#include "window/QtTexts.h"
#include "window/Unit1.h"

#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

bool HasDisplay()
{
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!HasDisplay()) {
        std::fputs(
            "booklist: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
            stderr);
        return EXIT_FAILURE;
    }

    Application application(argc, argv);
    QTranslator qtTexts;
    InstallRussianQtTexts(qtTexts);

    TForm1 Form1;
    application.setFailureSink([&Form1](const QString& text) { Form1.ShowMessage(text.toStdString()); });
    Form1.show();
    const int status = QApplication::exec();
    application.setFailureSink({});
    return status;
}
