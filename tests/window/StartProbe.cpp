// Preloaded into the built program (LD_PRELOAD) by the start-up tests: once the program's event loop
// runs, prints the title of its shown window and how Qt's own texts read (the "Copy" entry of a text
// field's context menu), then ends the program. Nothing of the program itself is changed.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

void ReportOnceRunning()
{
    QTimer::singleShot(0, [] {
        QString shown;
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible())
                shown += window->title();
        std::printf("window: %s\ncopy: %s\n", shown.toUtf8().constData(),
                    QCoreApplication::translate("QLineEdit", "&Copy").toUtf8().constData());
        std::fflush(stdout);
        std::_Exit(EXIT_SUCCESS);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ReportOnceRunning)
