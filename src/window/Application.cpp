/*
 * Passes events to Qt's own dispatch and turns an exception from a handler into a message for the
 * user. The message goes to the sink if one is set, otherwise to standard error. Running out of
 * memory has its own wording; other errors quote the exception's text unless it is blank.
 */
#include "window/Application.h"

#include <cstdio>
#include <exception>
#include <new>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc& error) {
        failed(FailureMessage(error.what(), true));
    } catch (const std::exception& error) {
        failed(FailureMessage(error.what(), false));
    } catch (...) {
        failed(FailureMessage("", false));
    }
    return true;
}

QString Application::FailureMessage(const char* what, bool outOfMemory)
{
    if (outOfMemory)
        return QStringLiteral("Команда не выполнена: не хватило памяти. Программа продолжает работу.");
    const QString detail = QString::fromUtf8(what).trimmed();
    return detail.isEmpty()
               ? QStringLiteral("Команда не выполнена из-за внутренней ошибки. Программа продолжает работу.")
               : QStringLiteral(
                     "Команда не выполнена из-за внутренней ошибки (%1). Программа продолжает работу.")
                     .arg(detail);
}

void Application::failed(const QString& message)
{
    // A sink that runs an event loop can bring a second failure here before report_ returns; that
    // one is dropped.
    if (reporting_)
        return;
    reporting_ = true;
    try {
        if (report_)
            report_(message);
        else
            std::fprintf(stderr, "booklist: %s\n", message.toLocal8Bit().constData());
    } catch (...) {
        // Nothing more can be told; the program goes on.
    }
    // Reached after a throwing sink too; otherwise every later failure would go unreported.
    reporting_ = false;
}
