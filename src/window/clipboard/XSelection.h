#pragma once

#include "catalogue/Text.h"

#include <chrono>
#include <cstddef>
#include <optional>

// The clipboard's text as its owner offers it in UTF-8, read straight from the X server on a
// connection of this program's own, so that a large text is not turned into UTF-16 first: Qt's X
// clipboard hands UTF8_STRING over only as UTF-16 text, and reads a large one several times slower.
// The parts are received straight into the text returned, so that the table may keep it as it is.
struct OtherProgramsText {
    // Nothing unless the program runs on X, another program owns the clipboard and hands over its
    // text as UTF-8; the caller then reads the clipboard as Qt does.
    std::optional<catalogue::Text> text;
    // The owner was asked and did not hand its text over in time: it is not to be asked again.
    bool stalled = false;
};
// Told of a text that comes in parts, as they come: where its room is, how much of it is written (the
// bytes before that stay as they are), and when the room may move or go. Between the first two and
// the last call, the room does not move.
class TextInParts {
public:
    virtual void started(const char* room) = 0;
    virtual void written(std::size_t size) = 0;
    virtual void stopped() = 0;

protected:
    ~TextInParts() = default;
};

// `parts`, when given, is told of a text that comes in parts.
OtherProgramsText ReadOtherProgramsClipboardAsUtf8(TextInParts* parts = nullptr);

// Whether a read that gave up still waits for its owner's late answer, which is taken off unread
// while the program waits for its user.
[[nodiscard]] bool ClipboardReadsLeftUnanswered();

// For tests: how long a read may wait for its owner, from the request to the last part, in place of
// the program's own; gives the one it replaces.
std::chrono::milliseconds SetClipboardReadDeadline(std::chrono::milliseconds deadline);
