#include "NumberCheck.h"

#include <cstring>

namespace catalogue {

namespace {

// The value of a digit of either base; 16 or more for a character that is no digit at all.
unsigned DigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A') + 10;
    return 16;
}

bool IsHexMark(char c) noexcept
{
    return c == 'x' || c == 'X';
}

} // namespace

std::optional<std::int32_t> FourDigits(std::string_view text) noexcept
{
    if (text.size() != 4)
        return std::nullopt;
    std::uint32_t word = 0;
    std::memcpy(&word, text.data(), sizeof word);
    const std::uint32_t digits = word - 0x30303030U;
    // Every byte was a digit when none borrowed from the next and each is now at most 9.
    if ((word & 0xF0F0F0F0U) != 0x30303030U || ((digits + 0x06060606U) & 0xF0F0F0F0U) != 0)
        return std::nullopt;
    const auto* d = reinterpret_cast<const unsigned char*>(text.data());
    return static_cast<std::int32_t>((d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 +
                                     (d[3] - '0'));
}

std::optional<std::int32_t> ParseInteger(std::string_view text) noexcept
{
    if (const auto year = FourDigits(text))
        return year;
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    unsigned base = 10;
    if (i < size && (text[i] == '$' || IsHexMark(text[i]))) {
        base = 16;
        i += 1;
    } else if (i + 1 < size && text[i] == '0' && IsHexMark(text[i + 1])) {
        base = 16;
        i += 2;
    }
    if (i == size)
        return std::nullopt;

    // The magnitude may reach 2^31, the most negative value's, which has no positive counterpart.
    constexpr std::int64_t largest = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    if (base == 10 && size - i <= 9) {
        // Decimal years are by far the most common text here, and nine digits cannot overflow.
        for (; i < size; ++i) {
            const auto digit = static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0');
            if (digit > 9)
                return std::nullopt;
            magnitude = magnitude * 10 + digit;
        }
    } else {
        for (; i < size; ++i) {
            const unsigned digit = DigitValue(text[i]);
            if (digit >= base)
                return std::nullopt;
            magnitude = magnitude * base + digit;
            if (magnitude > largest)
                return std::nullopt;
        }
    }
    if (!negative && magnitude == largest)
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::size_t CountCharacters(std::string_view utf8) noexcept
{
    std::size_t count = 0;
    for (const char byte : utf8)
        count += (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
    return count;
}

} // namespace catalogue
