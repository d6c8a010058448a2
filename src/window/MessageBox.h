#pragma once

#include <QString>

// The program's title, as message boxes show it: the executable's name with its first letter in
// upper case and the rest in lower case.
[[nodiscard]] QString ApplicationTitle();

// A modal message box centred on the screen, with the text, one OK button and no icon. Returns once
// the user has closed it.
void ShowModalMessage(const QString& text);
