#include "window/text/Utf8.h"

#include <QStringEncoder>

#include <cstdint>
#include <cstring>

namespace {

void AppendCode(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendCode(QString& out, char32_t code)
{
    if (code < 0x10000) {
        out += QChar(static_cast<char16_t>(code));
    } else {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    }
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::optional<std::size_t> Utf8Size(QStringView text) noexcept
{
    std::size_t size = 0;
    const qsizetype units = text.size();
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            ++size;
        } else if (unit < 0x800) {
            size += 2;
        } else if (!QChar::isSurrogate(unit)) {
            size += 3;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < units &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            size += 4;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return size;
}

std::string ToUtf8(QStringView text)
{
    if (const auto size = Utf8Size(text)) {
        // No lone surrogate: Qt's own encoder writes the same bytes, much faster.
        std::string out(*size, '\0');
        QStringEncoder encoder(QStringEncoder::Utf8);
        encoder.appendToBuffer(out.data(), text);
        return out;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendCode(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            AppendCode(out, unit);
        }
    }
    return out;
}

QString FromUtf8(std::string_view text)
{
    // Only a lead byte 0xED can start a lone surrogate's code; without one, Qt's own (faster) decoder
    // reads the text the same way, replacement characters included.
    if (text.empty())
        return {};
    if (std::memchr(text.data(), 0xED, text.size()) == nullptr)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));

    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out += QChar(lead);
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        bool whole = length != 0 && lead < 0xF5 && i + length <= size;
        char32_t code = length == 0 ? 0 : lead & (0x7F >> length);
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = IsContinuation(bytes[i + k]);
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms and codes past U+10FFFF are not text.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!whole || code < smallest[length] || code > 0x10FFFF) {
            out += QChar::ReplacementCharacter;
            ++i;
            continue;
        }
        AppendCode(out, code);
        i += length;
    }
    return out;
}

bool IsUtf8(std::string_view bytes) noexcept
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            // In a run of ASCII, eight bytes at a time.
            ++at;
            while (end - at >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, at, sizeof word);
                if ((word & 0x8080808080808080ULL) != 0)
                    break;
                at += 8;
            }
            continue;
        }
        const std::ptrdiff_t left = end - at;
        const auto continues = [&](std::ptrdiff_t k) { return (at[k] & 0xC0) == 0x80; };
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (left < 2 || !continues(1))
                return false;
            at += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // E0 needs A0 and up (shorter forms are overlong); ED stops below A0 (above are surrogates).
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (left < 3 || at[1] < low || at[1] > high || !continues(2))
                return false;
            at += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // F0 needs 90 and up (overlong below); F4 stops at 8F (U+10FFFF).
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || at[1] < low || at[1] > high || !continues(2) || !continues(3))
                return false;
            at += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::size_t Utf16Length(std::string_view utf8) noexcept
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
    }
    return units;
}
