#pragma once

#include "catalogue/Text.h"

#include <functional>
#include <optional>
#include <string_view>

// The clipboard's text as its owner offers it in UTF-8, read straight from the X server on a
// connection of this program's own, so that a large text is not turned into UTF-16 first. Nothing
// unless the program runs on X, another program owns the clipboard and hands over its text as UTF-8
// in time; the caller then reads the clipboard as Qt does. The parts are received straight into the
// text returned, so that the table may keep it as it is.
//
// While the parts of a large text come, `meanwhile` is called with the text so far each time the read
// would wait for the owner, shortly after a part is taken, for a short step of other work; it says
// whether it did one, and is called again while nothing has come, or after the next part.
using WhileReading = std::function<bool(std::string_view soFar)>;
std::optional<catalogue::Text> ReadOtherProgramsClipboardAsUtf8(const WhileReading& meanwhile = {});

// Opens that connection ahead, on a thread of its own, where the program runs on X; no other X
// connection may be opened on another thread meanwhile, since the X library's lookup of the user's
// authority is not safe to run twice at once. It also sets, for the whole program, that blocks of
// up to 4 MB come from the heap and that the heap keeps up to 8 MB free (see XSelection.cpp).
void PrepareToReadOtherProgramsClipboard();
