#include "NumberCheck.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace catalogue {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) noexcept
{
    return text.substr(0, prefix.size()) == prefix;
}

// Length of the hexadecimal prefix that opens `digits`, or 0 when it is written in decimal.
std::size_t HexPrefixLength(std::string_view digits) noexcept
{
    if (StartsWith(digits, "0x") || StartsWith(digits, "0X"))
        return 2;
    if (StartsWith(digits, "$") || StartsWith(digits, "x") || StartsWith(digits, "X"))
        return 1;
    return 0;
}

} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) noexcept
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    const std::size_t prefix = HexPrefixLength(text);
    const int base = prefix == 0 ? 10 : 16;
    text.remove_prefix(prefix);
    // from_chars would take a sign of its own; only digits may follow here.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;

    // The magnitude is read wide so that the most negative value, whose magnitude has no positive
    // 32-bit counterpart, is still accepted.
    std::uint64_t magnitude = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
    if (error != std::errc{} || stop != end)
        return std::nullopt;

    constexpr std::uint64_t maxPositive = std::numeric_limits<std::int32_t>::max();
    if (magnitude > maxPositive + (negative ? 1 : 0))
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::size_t CountCharacters(std::string_view utf8) noexcept
{
    std::size_t count = 0;
    for (const char byte : utf8)
        count += (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
    return count;
}

} // namespace catalogue
