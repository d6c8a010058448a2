/*
 * Checks how ParseInteger reads typed numbers and how CountCharacters measures text. Each
 * IntegerCase pairs an input with the expected result, and a single parameterised test body
 * compares the two for both the accepted and the rejected tables. A new form needs just a new
 * table entry, while CountCharacters has a plain test of its own.
 */
#include "catalogue/NumberCheck.h"
#include "CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using catalogue::CountCharacters;
using catalogue::ParseInteger;

namespace {

struct IntegerCase {
    std::string text;
    // std::nullopt means the text must be rejected, which keeps a refusal distinct from a parsed
    // 0.
    std::optional<std::int32_t> value;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of IntegerCase.
void PrintTo(const IntegerCase& c, std::ostream* out)
{
    PrintText(c.text, out);
}

// GoogleTest needs unique names of letters, digits and underscores; texts such as "+" cannot serve
// alone, so the index goes along.
std::string Name(const testing::TestParamInfo<IntegerCase>& info)
{
    return CaseName(info.index, info.param.text);
}

class ParseIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsTheTypedForms)
{
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().value);
}

// Hexadecimal follows $, x or 0x, after any sign: $7DA is 7*256 + 13*16 + 10 = 2010. A leading
// zero stays decimal, so 0404 is 404. The lowest value is written as a subtraction because
// 2147483648 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Valid, ParseIntegerTest,
    testing::Values(IntegerCase{"2010", 2010}, IntegerCase{"0", 0}, IntegerCase{"-999", -999},
                    IntegerCase{"+7", 7}, IntegerCase{" 201", 201}, IntegerCase{"   7", 7},
                    IntegerCase{"$7DA", 2010}, IntegerCase{"$7da", 2010}, IntegerCase{"0x7D", 125},
                    IntegerCase{"0X7d", 125}, IntegerCase{"xF", 15}, IntegerCase{"XF", 15},
                    IntegerCase{"-$F", -15}, IntegerCase{"-0x10", -16}, IntegerCase{" +$F", 15},
                    IntegerCase{"0404", 404}, IntegerCase{"+404", 404}, IntegerCase{"$194", 404},
                    IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", -2147483647 - 1},
                    IntegerCase{"$7FFFFFFF", 2147483647}, IntegerCase{"-$80000000", -2147483647 - 1},
                    IntegerCase{"$7df", 2015}, IntegerCase{"0x7f", 127}, IntegerCase{"xf", 15},
                    IntegerCase{"$abcdef", 0xabcdef}, IntegerCase{"$ABCDEF", 0xABCDEF},
                    // Four characters, at the edges of the digits and of the forms read at once.
                    IntegerCase{"0000", 0}, IntegerCase{"9999", 9999}, IntegerCase{"1909", 1909},
                    IntegerCase{"-090", -90}, IntegerCase{"0x1F", 31}),
    Name);

// The characters / and : sit just outside the ASCII digits, as @, `, G and g do around the
// hexadecimal letters. The embedded null needs the explicit length 4, or the string would end at
// "20" and be valid; splitting the literal keeps \0 from absorbing the next 0.
INSTANTIATE_TEST_SUITE_P(
    Invalid, ParseIntegerTest,
    testing::Values(
        IntegerCase{"", std::nullopt}, IntegerCase{"   ", std::nullopt}, IntegerCase{"+", std::nullopt},
        IntegerCase{" -", std::nullopt}, IntegerCase{"+-1", std::nullopt}, IntegerCase{"--1", std::nullopt},
        IntegerCase{"\t7", std::nullopt}, IntegerCase{"7 ", std::nullopt}, IntegerCase{"20 10", std::nullopt},
        IntegerCase{"0x", std::nullopt}, IntegerCase{"$", std::nullopt}, IntegerCase{"x", std::nullopt},
        IntegerCase{"$-1", std::nullopt}, IntegerCase{"0x+1", std::nullopt},
        IntegerCase{"$0x1", std::nullopt}, IntegerCase{"00x1", std::nullopt}, IntegerCase{"7G", std::nullopt},
        IntegerCase{"$G", std::nullopt}, IntegerCase{"1e3", std::nullopt}, IntegerCase{"ab", std::nullopt},
        IntegerCase{"199:", std::nullopt}, IntegerCase{"/999", std::nullopt},
        IntegerCase{"19?0", std::nullopt},
        IntegerCase{std::string("20\0"
                                "0",
                                4),
                    std::nullopt},
        IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"$80000000", std::nullopt}, IntegerCase{"99999999999999999999", std::nullopt},
        IntegerCase{"год", std::nullopt}, IntegerCase{"７", std::nullopt},
        // Blanks are skipped before the sign only.
        IntegerCase{"- 99", std::nullopt}, IntegerCase{"+ 12", std::nullopt}, IntegerCase{"$g", std::nullopt},
        IntegerCase{"x@", std::nullopt}, IntegerCase{"$`", std::nullopt}),
    Name);

TEST(CountCharactersTest, CountsCodePointsNotBytes)
{
    EXPECT_EQ(CountCharacters(""), 0U);
    EXPECT_EQ(CountCharacters("2010"), 4U);
    EXPECT_EQ(CountCharacters("годы"), 4U);
    EXPECT_EQ(CountCharacters("201г"), 4U);
    // In UTF-8 the emoji takes four bytes, so five bytes count as two characters.
    EXPECT_EQ(CountCharacters("😀1"), 2U);
}

} // namespace
