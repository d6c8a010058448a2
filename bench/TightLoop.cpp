#include "TightLoop.h"

#include "catalogue/NumberCheck.h"

#include <algorithm>
#include <cstring>

namespace {

// Where `c` is in [from, to), or `to`. The rows are well formed (four cells each), as the benchmarks
// make them.
const char* Find(const char* from, const char* to, char c) noexcept
{
    const void* at = std::memchr(from, c, static_cast<std::size_t>(to - from));
    return at == nullptr ? to : static_cast<const char*>(at);
}

} // namespace

std::string RecentTitlesOfText(std::string_view rows, std::int32_t years)
{
    const std::int32_t threshold = 2014 - years;
    std::string titles;
    const char* end = rows.data() + rows.size();
    for (const char* line = rows.data(); line < end;) {
        // Each byte is looked at once: the title, the author and the year up to their tabs, then the
        // publisher up to the line's end.
        const char* titleEnd = Find(line, end, '\t');
        const char* authorEnd = Find(std::min(titleEnd + 1, end), end, '\t');
        const char* yearBegin = std::min(authorEnd + 1, end);
        const char* yearEnd = Find(yearBegin, end, '\t');
        const char* lineEnd = Find(yearEnd, end, '\n');
        const std::string_view year(yearBegin, static_cast<std::size_t>(yearEnd - yearBegin));
        if (catalogue::CountCharacters(year) == 4) {
            const auto value = catalogue::ParseInteger(year);
            if (value && *value >= threshold) {
                titles.append(line, static_cast<std::size_t>(titleEnd - line));
                titles += '\r';
            }
        }
        line = lineEnd + 1;
    }
    return titles;
}

TitlesSeen SeeTitles(std::string_view titles)
{
    TitlesSeen seen;
    for (std::size_t begin = 0; begin < titles.size();) {
        const std::size_t end = titles.find('\r', begin);
        const std::string_view title = titles.substr(begin, end - begin);
        if (seen.count++ == 0)
            seen.first = title;
        seen.last = title;
        begin = end + 1;
    }
    return seen;
}
