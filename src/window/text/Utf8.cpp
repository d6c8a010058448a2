#include "window/text/Utf8.h"

#include <QStringEncoder>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Checking UTF-8 as a machine of a few states, one byte a step: where each state leads on a byte.
enum Utf8State : unsigned {
    Between,
    Last1,
    Last2,
    Last3,
    AfterE0,
    AfterED,
    AfterF0,
    AfterF4,
    Wrong,
    StateCount
};

constexpr unsigned NextUtf8State(unsigned state, unsigned byte)
{
    const bool continues = (byte & 0xC0) == 0x80;
    switch (state) {
    case Between:
        if (byte < 0x80)
            return Between;
        if (byte >= 0xC2 && byte <= 0xDF)
            return Last1;
        if (byte == 0xE0)
            return AfterE0; // A0 and up: shorter forms are overlong
        if (byte == 0xED)
            return AfterED; // below A0: above are surrogates
        if (byte >= 0xE1 && byte <= 0xEF)
            return Last2;
        if (byte == 0xF0)
            return AfterF0; // 90 and up: overlong below
        if (byte >= 0xF1 && byte <= 0xF3)
            return Last3;
        if (byte == 0xF4)
            return AfterF4; // up to 8F: U+10FFFF
        return Wrong;
    case Last1:
        return continues ? Between : Wrong;
    case Last2:
        return continues ? Last1 : Wrong;
    case Last3:
        return continues ? Last2 : Wrong;
    case AfterE0:
        return byte >= 0xA0 && byte <= 0xBF ? Last1 : Wrong;
    case AfterED:
        return byte >= 0x80 && byte <= 0x9F ? Last1 : Wrong;
    case AfterF0:
        return byte >= 0x90 && byte <= 0xBF ? Last2 : Wrong;
    case AfterF4:
        return byte >= 0x80 && byte <= 0x8F ? Last2 : Wrong;
    default:
        return Wrong;
    }
}

// For each byte, every state's next one in six bits at six times the state's number, the state itself
// kept as that shift: a step is a shift of the byte's entry, with nothing to wait for but the state.
constexpr std::array<std::uint64_t, 256> Utf8Steps = [] {
    std::array<std::uint64_t, 256> steps{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned state = 0; state < StateCount; ++state)
            steps[byte] |= std::uint64_t{NextUtf8State(state, byte) * 6} << (state * 6);
    return steps;
}();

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
    std::uint64_t state = 0; // Between characters
    // Eight bytes at a time: skipped at once when they are ASCII between characters, else stepped
    // through one by one with no branch on what they are.
    while (end - at >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        if (state == 0 && (word & 0x8080808080808080ULL) == 0) {
            at += 8;
            continue;
        }
        // Only the low six bits are the state: the mask on the shift's count costs nothing on x86,
        // where a shift takes only those bits of its count, so a step waits on one shift alone.
        for (int i = 0; i < 8; ++i)
            state = Utf8Steps[at[i]] >> (state & 63);
        state &= 63;
        at += 8;
    }
    for (; at < end; ++at)
        state = Utf8Steps[*at] >> (state & 63);
    return (state & 63) == 0;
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
