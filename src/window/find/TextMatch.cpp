#include "window/find/TextMatch.h"

#include "window/text/Utf8.h"

#include <QChar>

#include <array>
#include <cstring>

namespace {

// The folded character of every code point below U+0800 (one or two UTF-8 bytes: Latin, Greek,
// Cyrillic and more), looked up rather than asked of Qt each time.
const std::array<char32_t, 0x800>& SmallFolds()
{
    static const std::array<char32_t, 0x800> folds = [] {
        std::array<char32_t, 0x800> table{};
        for (char32_t c = 0; c < table.size(); ++c)
            table[c] = QChar::toCaseFolded(c);
        return table;
    }();
    return folds;
}

// Writes a character's UTF-8 bytes; returns how many.
std::size_t Append(char* out, char32_t c)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The character that starts at `at`, and its length in bytes; a byte that starts no well-formed
// sequence is a character of its own, kept as it is (returned as 0x110000 + the byte).
char32_t Decode(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const auto continues = [&](std::size_t i) {
        return at + i < text.size() && (byte(at + i) & 0xC0) == 0x80;
    };
    if (lead >= 0xC2 && lead < 0xE0 && continues(1)) {
        length = 2;
        return (char32_t{lead} & 0x1F) << 6 | (byte(at + 1) & 0x3F);
    }
    if (lead >= 0xE0 && lead < 0xF0 && continues(1) && continues(2)) {
        const char32_t c =
            (char32_t{lead} & 0x0F) << 12 | char32_t{byte(at + 1) & 0x3FU} << 6 | (byte(at + 2) & 0x3F);
        if (c >= 0x800) {
            length = 3;
            return c;
        }
    }
    if (lead >= 0xF0 && lead < 0xF5 && continues(1) && continues(2) && continues(3)) {
        const char32_t c = (char32_t{lead} & 0x07) << 18 | char32_t{byte(at + 1) & 0x3FU} << 12 |
                           char32_t{byte(at + 2) & 0x3FU} << 6 | (byte(at + 3) & 0x3F);
        if (c >= 0x10000 && c < 0x110000) {
            length = 4;
            return c;
        }
    }
    length = 1;
    return 0x110000 + lead;
}

} // namespace

bool FoldCase(std::string_view text, std::string& folded, std::vector<std::uint32_t>* origins)
{
    const auto& small = SmallFolds();
    if (origins != nullptr)
        origins->clear();
    // A character folds to at most one and a half times its bytes: written in place, then cut to size.
    folded.resize(2 * text.size());
    char* out = folded.data();
    bool sameLengths = true;
    std::size_t at = 0;
    while (at < text.size()) {
        // Eight ASCII bytes at once, their capitals made small, while no origins are asked for.
        if (origins == nullptr && text.size() - at >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, 8);
            constexpr std::uint64_t Ones = 0x0101010101010101ULL;
            if ((word & (Ones * 0x80)) == 0) {
                const std::uint64_t fromA = (word + Ones * (0x80 - 'A')) & (Ones * 0x80);
                const std::uint64_t pastZ = (word + Ones * (0x80 - 'Z' - 1)) & (Ones * 0x80);
                word |= (fromA & ~pastZ) >> 2;
                std::memcpy(out, &word, 8);
                out += 8;
                at += 8;
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        char* const from = out;
        if (lead < 0x80) {
            *out++ = static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead);
        } else {
            const char32_t c = Decode(text, at, length);
            if (c >= 0x110000) {
                *out++ = static_cast<char>(lead);
            } else {
                const char32_t f = c < small.size() ? small[c] : QChar::toCaseFolded(c);
                // Two bytes to two bytes, as Cyrillic, Greek and most of Latin fold, written at once.
                if (length == 2 && f >= 0x80 && f < 0x800) {
                    *out++ = static_cast<char>(0xC0 | (f >> 6));
                    *out++ = static_cast<char>(0x80 | (f & 0x3F));
                } else {
                    const std::size_t written = Append(out, f);
                    out += written;
                    sameLengths = sameLengths && written == length;
                }
            }
        }
        if (origins != nullptr)
            origins->insert(origins->end(), static_cast<std::size_t>(out - from),
                            static_cast<std::uint32_t>(at));
        at += length;
    }
    folded.resize(static_cast<std::size_t>(out - folded.data()));
    if (origins != nullptr)
        origins->push_back(static_cast<std::uint32_t>(text.size()));
    return sameLengths;
}

TextMatch::TextMatch(const QString& text, bool matchCase, bool wholeCell)
    : matchCase_(matchCase), wholeCell_(wholeCell)
{
    const std::string utf8 = ToUtf8(text);
    if (matchCase)
        needle_ = utf8;
    else
        FoldCase(utf8, needle_);
}

bool TextMatch::matches(std::string_view cell, std::string& scratch) const
{
    if (needle_.empty() || cell.size() < (wholeCell_ && matchCase_ ? needle_.size() : 1))
        return false;
    std::string_view seen = cell;
    if (!matchCase_) {
        FoldCase(cell, scratch);
        seen = scratch;
    }
    return wholeCell_ ? seen == needle_ : seen.find(needle_) != std::string_view::npos;
}

std::string TextMatch::replaced(std::string_view cell, std::string_view replacement) const
{
    std::string result;
    Scratch scratch;
    appendReplaced(cell, replacement, result, scratch);
    return result;
}

bool TextMatch::appendReplaced(std::string_view cell, std::string_view replacement, std::string& out,
                               Scratch& scratch) const
{
    if (wholeCell_) {
        out.append(replacement);
        return matches(replacement, scratch.folded);
    }
    const std::size_t start = out.size();
    std::string_view seen = cell;
    std::string_view seenReplacement = replacement;
    // Where a match begins and ends in the cell itself: where it does in the folded text, unless a
    // character changed its length in folding.
    bool samePlaces = matchCase_;
    if (!matchCase_) {
        samePlaces = FoldCase(cell, scratch.folded);
        if (!samePlaces)
            FoldCase(cell, scratch.folded, &scratch.origins);
        seen = scratch.folded;
        FoldCase(replacement, scratch.foldedReplacement);
        seenReplacement = scratch.foldedReplacement;
        scratch.foldedResult.clear();
    }
    const auto origin = [&](std::size_t at) { return samePlaces ? at : std::size_t{scratch.origins[at]}; };
    std::size_t copied = 0;
    std::size_t seenCopied = 0;
    for (std::size_t found = needle_.empty() ? std::string_view::npos : seen.find(needle_);
         found != std::string_view::npos; found = seen.find(needle_, found + needle_.size())) {
        out.append(cell.substr(copied, origin(found) - copied));
        out.append(replacement);
        copied = origin(found + needle_.size());
        if (!matchCase_) {
            // Folding goes a character at a time, so the folded result is made of the folded pieces.
            scratch.foldedResult.append(seen.substr(seenCopied, found - seenCopied));
            scratch.foldedResult.append(seenReplacement);
            seenCopied = found + needle_.size();
        }
    }
    out.append(cell.substr(copied));
    if (needle_.empty())
        return false;
    if (matchCase_)
        return std::string_view(out).substr(start).find(needle_) != std::string_view::npos;
    scratch.foldedResult.append(seen.substr(seenCopied));
    return scratch.foldedResult.find(needle_) != std::string::npos;
}
