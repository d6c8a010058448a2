#pragma once

#include <optional>

// What the program does before its window exists: it reads its arguments, and it finds a display
// that answers. Both report in one line on the standard error output, never by an abort.

// Handles the arguments: --help and --version print and give 0; any other argument is reported in
// one line and gives 2; with no argument, nothing happens and the window is to open. Texts are in
// Russian when the locale is Russian and Qt's own texts in Russian are installed, else in English.
[[nodiscard]] std::optional<int> HandleArguments(int argc, char* argv[]);

// Makes sure Qt opens the window on a display that answers: of the X display named by DISPLAY and
// the Wayland display named by WAYLAND_DISPLAY, the one that answers is used (both: Qt chooses, as
// always); a Qt platform named by QT_QPA_PLATFORM keeps only its entries that can work. Returns
// false, having said why in one line, when no display answers.
[[nodiscard]] bool ChooseDisplay();
