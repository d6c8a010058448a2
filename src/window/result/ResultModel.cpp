#include "window/result/ResultModel.h"

#include "catalogue/SideBySide.h"
#include "window/text/ShownText.h"
#include "window/text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// How a line break inside a title is drawn: one mark for each, a carriage return and line feed pair
// being one.
constexpr char16_t LineBreakMark = u'\u21B5'; // ↵
// The characters of one or two bytes in UTF-8.
constexpr char32_t NarrowCharacters = 0x800;

QString ShownLine(std::string_view line)
{
    QString shown = ShownText(line);
    // Only the shown part is looked at, whatever the title's length: a character is at most four bytes.
    if (line.substr(0, static_cast<std::size_t>(MaxShownCharacters) * 4).find_first_of("\r\n") !=
        std::string_view::npos) {
        shown.replace(QStringLiteral("\r\n"), QString(QChar(LineBreakMark)));
        shown.replace(QLatin1Char('\r'), QChar(LineBreakMark));
        shown.replace(QLatin1Char('\n'), QChar(LineBreakMark));
    }
    return shown;
}

// Whether a UTF-8 text has a character of three or four bytes: its lead byte is 0xE0 or above.
bool HasWideCharacters(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        // A byte of 0xE0 or above has its three high bits set: after the mask and the flip, it is zero.
        const std::uint64_t flipped = (word & (ones * 0xE0)) ^ (ones * 0xE0);
        if (((flipped - ones) & ~flipped & highs) != 0)
            return true;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0xE0)
            return true;
    return false;
}

// How wide a line is drawn: its shown part, its line breaks' marks and ellipsis included.
int DrawnWidth(std::string_view line, const QFontMetricsF& metrics)
{
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(ShownLine(line))));
}

} // namespace

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ShownLine(titles_[static_cast<std::size_t>(index.row())]);
    case Qt::SizeHintRole:
        return itemSize_;
    default:
        return {};
    }
}

QString ResultModel::title(int row) const
{
    return FromUtf8(titles_[static_cast<std::size_t>(row)]);
}

QStringList ResultModel::titles() const
{
    QStringList all;
    all.reserve(static_cast<qsizetype>(titles_.size()));
    for (int row = 0; row < rowCount(); ++row)
        all.append(title(row));
    return all;
}

catalogue::TTitleList ResultModel::setTitles(catalogue::TTitleList titles, const QFont& font)
{
    const QFontMetrics metrics(font);
    // The titles shown, in the font they were measured in, measure the same again: a Show repeated over
    // an unchanged table compares them instead.
    const bool measured = !narrowAdvances_.empty() && font == measuredFont_ && titles == titles_;
    if (!measured)
        widest_ = widestLine(titles, font);

    beginResetModel();
    std::swap(titles_, titles);
    // The margin is the one the item delegate draws the text with.
    itemSize_ = QSize(widest_ + 2 * metrics.averageCharWidth(), metrics.height() + 2);
    endResetModel();
    return titles;
}

int ResultModel::widestLine(const catalogue::TTitleList& titles, const QFont& font)
{
    const QFontMetricsF drawn(font);
    if (narrowAdvances_.empty() || font != measuredFont_)
        measureFont(font, drawn);
    const std::size_t count = titles.size();
    if (count == 0)
        return 0;

    // The widest line is measured as it is drawn, but only lines that might be it are. Each line's
    // width is bounded from above by the advances of its characters, each rounded up; the longest line
    // in bytes is measured first, so that most others are ruled out by their byte count alone. Then the
    // line with the largest bound is measured, and after it, largest first, any whose bound passes the
    // widest measured.
    std::size_t longest = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (titles[i].size() > titles[longest].size())
            longest = i;
    const int longestWidth = DrawnWidth(titles[longest], drawn);
    // Past this many bytes, a line's shown part is cut anyway.
    constexpr std::size_t shownBytes = (MaxShownCharacters + 1) * 4;
    // Bounds are summed from the advances known, in parts side by side on the shared threads for a long
    // list; a line that needs the font itself (a character not met before, a wide one, a line break)
    // is bounded here afterwards, as Qt's font may be asked on this thread only.
    std::vector<int> bounds(count, -1); // -1: ruled out
    std::vector<std::size_t> unbounded;
    const auto boundPart = [&](std::size_t begin, std::size_t end, std::vector<std::size_t>& toBound) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::string_view line = titles[i];
            const auto bytes = static_cast<long long>(std::min(line.size(), shownBytes));
            if (bytes * widestPerByte_ <= longestWidth && !HasWideCharacters(line.substr(0, shownBytes)))
                continue;
            const int bound =
                line.size() <= static_cast<std::size_t>(MaxShownCharacters) ? narrowLineWidth(line) : -1;
            if (bound >= 0)
                bounds[i] = bound;
            else
                toBound.push_back(i);
        }
    };
    const auto boundRest = [&](const std::vector<std::size_t>& toBound) {
        for (const std::size_t i : toBound)
            bounds[i] = lineBound(titles[i], drawn);
    };
    // The first lines alone first: the characters they hold are measured then, so that the parts seldom
    // meet one not known yet.
    constexpr std::size_t LearnedFirst = 1'000;
    const std::size_t learned = std::min(count, LearnedFirst);
    boundPart(0, learned, unbounded);
    boundRest(unbounded);

    constexpr std::size_t PartCount = 4;
    constexpr std::size_t LinesBoundedBeside = 20'000;
    const std::size_t rest = count - learned;
#ifndef BOOKLIST_NO_WIDTHS_SIDE_BY_SIDE
    constexpr bool BoundedBeside = true;
#else
    constexpr bool BoundedBeside = false; // switched off: one part, on this thread
#endif
    std::vector<std::vector<std::size_t>> parts(BoundedBeside && rest >= LinesBoundedBeside ? PartCount : 1);
    catalogue::ForEachPart(parts.size(), [&](std::size_t p) {
        boundPart(learned + rest * p / parts.size(), learned + rest * (p + 1) / parts.size(), parts[p]);
    });
    // The font's advances are learned only once every part is done: the parts read them meanwhile.
    for (const std::vector<std::size_t>& part : parts)
        boundRest(part);

    int widest = longestWidth;
    const auto largest = std::max_element(bounds.begin(), bounds.end());
    if (*largest <= widest)
        return widest;
    widest = std::max(widest, DrawnWidth(titles[static_cast<std::size_t>(largest - bounds.begin())], drawn));
    std::vector<std::pair<int, std::size_t>> candidates;
    for (std::size_t i = 0; i < count; ++i)
        if (bounds[i] > widest)
            candidates.emplace_back(bounds[i], i);
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    for (const auto& [bound, i] : candidates) {
        if (bound <= widest)
            break;
        widest = std::max(widest, DrawnWidth(titles[i], drawn));
    }
    return widest;
}

void ResultModel::measureFont(const QFont& font, const QFontMetricsF& metrics)
{
    measuredFont_ = font;
    advances_.assign(0x10000, -1);
    narrowAdvances_.assign(NarrowCharacters, -1);
    // The characters that a line can draw for one byte are measured now (a control character, a
    // Latin-1 one for a byte that is not UTF-8, a line break's mark): a byte is drawn no wider than
    // the widest of them. A character of two bytes is taken to be at most the font's widest character
    // (QFontMetrics::maxWidth), half of it a byte; a glyph that a fallback font draws wider than that
    // would let a line it is in be passed over.
    int widestPerByte = (static_cast<int>(std::ceil(metrics.maxWidth())) + 1) / 2;
    for (char32_t code = 0; code < 0x100; ++code)
        widestPerByte = std::max(widestPerByte, narrowAdvance(code, metrics));
    widestPerByte_ = widestPerByte;
}

int ResultModel::narrowAdvance(char32_t code, const QFontMetricsF& metrics)
{
    std::int16_t& known = narrowAdvances_[code];
    if (known < 0) {
        const bool lineBreak = code == '\r' || code == '\n';
        known = static_cast<std::int16_t>(advance(lineBreak ? char32_t{LineBreakMark} : code, metrics));
    }
    return known;
}

int ResultModel::advance(char32_t code, const QFontMetricsF& metrics)
{
    std::int16_t& known = advances_[code];
    if (known < 0)
        known = static_cast<std::int16_t>(std::max(0.0, std::ceil(metrics.horizontalAdvance(QChar(code)))));
    return known;
}

int ResultModel::narrowLineWidth(std::string_view line) const noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t size = line.size();
    const std::int16_t* advances = narrowAdvances_.data();
    int width = 0;
    int unknown = 0; // below zero once an advance not yet measured was added
    for (std::size_t i = 0; i < size;) {
        const unsigned lead = bytes[i];
        unsigned code = lead;
        if (lead < 0x80) {
            if (lead == '\r' || lead == '\n')
                return -1;
            ++i;
        } else if (lead >= 0xC0 && lead < 0xE0 && i + 1 < size) {
            code = ((lead & 0x1FU) << 6) | (bytes[i + 1] & 0x3FU);
            i += 2;
        } else if (lead < 0xC0) {
            ++i;
        } else {
            return -1;
        }
        const int advance = advances[code];
        unknown |= advance;
        width += advance;
    }
    return unknown < 0 ? -1 : width;
}

int ResultModel::lineBound(std::string_view line, const QFontMetricsF& metrics)
{
    int width = 0;
    qsizetype characters = 0;
    const std::size_t size = line.size();
    for (std::size_t i = 0; i < size && characters <= MaxShownCharacters; ++characters) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead < 0x80) {
            // A carriage return and line feed pair is one mark.
            width += narrowAdvance(lead, metrics);
            i += lead == '\r' && i + 1 < size && line[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (lead < 0xE0) {
            const bool pair = lead >= 0xC0 && i + 1 < size;
            width += narrowAdvance(pair ? ((lead & 0x1FU) << 6) | (line[i + 1] & 0x3FU) : lead, metrics);
            i += pair ? 2 : 1;
            continue;
        }
        if (lead >= 0xF0) {
            // Characters beyond the first plane are rare: the shown line is measured instead.
            return DrawnWidth(line, metrics);
        }
        char32_t code = lead;
        std::size_t length = 1;
        if (i + 2 < size) {
            code = ((lead & 0x0FU) << 12) | ((line[i + 1] & 0x3FU) << 6) | (line[i + 2] & 0x3FU);
            length = 3;
        }
        width += advance(code, metrics);
        i += length;
    }
    return width;
}
