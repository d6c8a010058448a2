#pragma once

#include <QApplication>

#include <functional>

// The program's application object. It is the last catch of every command: an exception that a
// command lets out never reaches Qt's event loop, which cannot go on after one. The command is
// abandoned, the user is told in one message, and the window with its table stays as it is.
class Application final : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Where a failed command is reported; until one is set, on the standard error output.
    void setFailureSink(std::function<void(const QString&)> sink) { report_ = std::move(sink); }

    bool notify(QObject* receiver, QEvent* event) override;

    // The message for a command that failed with `what`.
    [[nodiscard]] static QString FailureMessage(const char* what, bool outOfMemory);

private:
    void failed(const QString& message);

    std::function<void(const QString&)> report_;
    bool reporting_ = false; // a failure's message is open: another failure meanwhile adds no message
};
