#pragma once

#include <QString>

// How the user closed a message box.
enum class MessageAnswer { Ok, SkipTheRest };

// What a message box shows besides its message.
struct MessageOptions {
    bool offerSkip = false; // a second button skips the rest of the run's messages
    QString detail;         // below the message: which entry it is about, what it holds, what can be done

    // Handlers that only ask whether skipping is offered take a bool.
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator bool() const { return offerSkip; }
};

// The program's title, as message boxes show it: the executable's name with its first letter in
// upper case and the rest in lower case.
[[nodiscard]] QString ApplicationTitle();

// The caption of the second button that a run of many messages offers.
inline const QString SkipTheRestCaption = QStringLiteral("Пропустить остальные");

// A modal message box centred on the screen, with the text, an OK button (the default, also for
// Escape) and no icon; the detail below the text, as plain text; with `offerSkip`, also a button
// that skips the rest of the run's messages. Returns once the user has closed it.
MessageAnswer ShowModalMessage(const QString& text, const MessageOptions& options);

// How the user answered the question before the window closes.
enum class CloseAnswer { Close, GoBack };

// A modal question centred on the screen, with a warning icon and two buttons: one that closes the
// window and one that goes back to it, the default, also for Escape.
CloseAnswer AskBeforeClosing(const QString& text);
