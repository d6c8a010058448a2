#pragma once

#include <QString>

// How the user closed a message box.
enum class MessageAnswer { Ok, SkipTheRest };

// The program's title, as message boxes show it: the executable's name with its first letter in
// upper case and the rest in lower case.
[[nodiscard]] QString ApplicationTitle();

// The caption of the second button that a run of many messages offers.
inline const QString SkipTheRestCaption = QStringLiteral("Пропустить остальные");

// A modal message box centred on the screen, with the text, an OK button (the default, also for
// Escape) and no icon; with `offerSkip`, also a button that skips the rest of the run's messages.
// Returns once the user has closed it.
MessageAnswer ShowModalMessage(const QString& text, bool offerSkip);

// How the user answered the question before the window closes.
enum class CloseAnswer { Close, GoBack };

// A modal question centred on the screen, with a warning icon and two buttons: one that closes the
// window and one that goes back to it, the default, also for Escape.
CloseAnswer AskBeforeClosing(const QString& text);
