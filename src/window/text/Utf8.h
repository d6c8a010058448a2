#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

// Conversions between Qt's UTF-16 texts and the UTF-8 texts of the book logic that lose nothing: a
// lone surrogate, which strict UTF-8 cannot hold, is kept as the three bytes of its own code and
// comes back as the same code unit. Bytes that are not UTF-8 at all come back as U+FFFD.
[[nodiscard]] std::string ToUtf8(QStringView text);
[[nodiscard]] QString FromUtf8(std::string_view text);

// The bytes of a text in UTF-8, or nothing when it holds a lone surrogate, which Qt's own encoder
// would replace: such a text must go through ToUtf8, which keeps it.
[[nodiscard]] std::optional<std::size_t> Utf8Size(QStringView text) noexcept;

// What a UTF-8 text may begin with to say it is one, which is not part of the text.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Whether bytes are UTF-8 as Qt's decoder reads it without loss: no stray or missing continuation
// byte, no overlong form, no surrogate's code, nothing past U+10FFFF.
[[nodiscard]] bool IsUtf8(std::string_view bytes) noexcept;
// The same, a byte at a time, whatever the processor can do.
[[nodiscard]] bool IsUtf8Bytewise(std::string_view bytes) noexcept;

// How many UTF-16 code units a UTF-8 text (or the program's own, which may hold a lone surrogate's
// three bytes) becomes: a character beyond the first plane is two.
[[nodiscard]] std::size_t Utf16Length(std::string_view utf8) noexcept;
