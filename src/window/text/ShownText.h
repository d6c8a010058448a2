#pragma once

#include <QString>

#include <string_view>

// The most characters of one text that a cell or a result row draws: more than the screen is wide, and
// it keeps the cost of a repaint bounded whatever a cell holds.
inline constexpr qsizetype MaxShownCharacters = 300;

// The beginning of a UTF-8 text for drawing: at most `limit` characters, with an ellipsis when the
// text goes on. The text itself is never cut.
[[nodiscard]] QString ShownText(std::string_view utf8, qsizetype limit = MaxShownCharacters);
