// The number check against a reading written from the grammar alone, with a regular expression and
// arbitrary-length arithmetic: the verdict and the value must agree on every input.
#include "catalogue/NumberCheck.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace {

std::optional<std::int32_t> ReadFromGrammar(const std::string& text)
{
    static const std::regex grammar("^ *([+-]?)(?:([0-9]+)|(?:\\$|x|X|0x|0X)([0-9A-Fa-f]+))$");
    std::smatch match;
    if (!std::regex_match(text, match, grammar))
        return std::nullopt;
    const bool hex = match[3].matched;
    const std::string digits = hex ? match[3].str() : match[2].str();
    const long long limit = match[1].str() == "-" ? 2147483648LL : 2147483647LL;
    long long value = 0;
    for (const char c : digits) {
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * (hex ? 16 : 10) + digit;
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(match[1].str() == "-" ? -value : value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (catalogue::ParseInteger(text) != ReadFromGrammar(text))
        std::abort();
    return 0;
}
