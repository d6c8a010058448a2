#include "window/text/ShownText.h"

#include "window/text/Utf8.h"

QString ShownText(std::string_view utf8, qsizetype limit)
{
    // A character takes at most four bytes, so that many bytes hold the first `limit` characters.
    const auto bytes = static_cast<std::size_t>(limit) * 4;
    const bool whole = utf8.size() <= bytes;
    QString shown = FromUtf8(whole ? utf8 : utf8.substr(0, bytes));
    if (whole && shown.size() <= limit)
        return shown;
    shown.truncate(limit);
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    shown += QChar(0x2026); // …
    return shown;
}
