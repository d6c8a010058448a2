#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace catalogue {

// Reads an integer typed by the user:
//   blanks (character 32 only), at most one '+' or '-', then either decimal digits or one of the
//   prefixes '$', 'x', 'X', '0x', '0X' followed by hexadecimal digits of either case, and nothing else.
// A minus negates the hexadecimal form too. Anything else, or a value outside the 32-bit signed range,
// gives no value.
[[nodiscard]] std::optional<std::int32_t> ParseInteger(std::string_view text) noexcept;

// The value of exactly four ASCII decimal digits, a year as typed and by far the most common text,
// read at once; nothing for any other text, which ParseInteger then reads.
[[nodiscard]] std::optional<std::int32_t> FourDigits(std::string_view text) noexcept;

// The number of characters (Unicode code points) in a UTF-8 text: every byte that does not continue a
// multi-byte sequence starts a character.
std::size_t CountCharacters(std::string_view utf8) noexcept;

} // namespace catalogue
