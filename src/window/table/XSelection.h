#pragma once

#include "catalogue/Text.h"

#include <optional>

// The clipboard's text as its owner offers it in UTF-8, read straight from the X server on a
// connection of this program's own, so that a large text is not turned into UTF-16 first. Nothing
// unless the program runs on X, another program owns the clipboard and hands over its text as UTF-8
// in time; the caller then reads the clipboard as Qt does. The parts are received straight into the
// text returned, so that the table may keep it as it is.
std::optional<catalogue::Text> ReadOtherProgramsClipboardAsUtf8();

// Opens that connection ahead, on a thread of its own, where the program runs on X; no other X
// connection may be opened on another thread meanwhile, since the X library's lookup of the user's
// authority is not safe to run twice at once. It also sets, for the whole program, that blocks of
// up to 4 MB come from the heap and that the heap keeps up to 8 MB free (see XSelection.cpp).
void PrepareToReadOtherProgramsClipboard();
