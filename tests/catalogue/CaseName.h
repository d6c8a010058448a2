#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

// A test case's name made from the text it tries: letters and digits kept, every other character
// spelled out, so that `ctest -R` can select it and it reads the same in every build. The index keeps
// the names of cases that differ only in what is spelled out apart.
inline std::string CaseName(std::size_t index, std::string_view text)
{
    std::string name = std::to_string(index) + "_";
    if (text.empty())
        return name + "Empty";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            name += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case ' ':
            name += "_Blank_";
            continue;
        case '\t':
            name += "_Tab_";
            continue;
        case '+':
            name += "_Plus_";
            continue;
        case '-':
            name += "_Minus_";
            continue;
        case '$':
            name += "_Dollar_";
            continue;
        default:
            break;
        }
        // Any other character, as its code point: the bytes of one UTF-8 sequence together.
        char32_t code = c;
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > 1 && i + length <= text.size()) {
            code = c & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += length - 1;
        }
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (; code != 0 || hex.empty(); code >>= 4)
            hex.insert(hex.begin(), digits[code & 0xF]);
        name += "_U" + hex + "_";
    }
    return name;
}

// How a case's text prints in test listings: quoted, with tabs and line breaks spelled as escapes.
inline void PrintText(std::string_view text, std::ostream* out)
{
    *out << '"';
    for (const char c : text) {
        switch (c) {
        case '\t':
            *out << "\\t";
            break;
        case '\n':
            *out << "\\n";
            break;
        case '\r':
            *out << "\\r";
            break;
        case '"':
            *out << "\\\"";
            break;
        default:
            *out << c;
        }
    }
    *out << '"';
}
