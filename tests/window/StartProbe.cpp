// Preloaded into the built program (LD_PRELOAD) by the start-up tests: once the program's event loop
// runs and its window is exposed on the display (on a compositor, once that has shown it), prints
// the Qt platform, the title of that window and how Qt's own texts read (the "Copy" entry of a text
// field's context menu), then ends the program. Nothing of the program itself is changed. A window
// not exposed within ten seconds prints an empty title.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

void Report(const QString& shown)
{
    std::printf("platform: %s\nwindow: %s\ncopy: %s\n", QGuiApplication::platformName().toUtf8().constData(),
                shown.toUtf8().constData(),
                QCoreApplication::translate("QLineEdit", "&Copy").toUtf8().constData());
    std::fflush(stdout);
    std::_Exit(EXIT_SUCCESS);
}

void ReportOnceShown()
{
    auto* poll = new QTimer(QCoreApplication::instance());
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited] {
        QString shown;
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && window->isExposed())
                shown += window->title();
        if (!shown.isEmpty() || waited.elapsed() > 10'000)
            Report(shown);
        poll->setInterval(10);
    });
    poll->start(0);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ReportOnceShown)
