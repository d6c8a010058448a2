/*
 * Makes repeatable book rows for the benchmarks, writes them as tab-separated text, and reduces
 * them to one number. All the rows draw on one seeded generator, so the order of the draws shapes
 * the data. The text and the row digest cover the same bytes in the same order, so the text can be
 * pasted and the digest compared with the program's own.
 */
#include "BookTexts.h"

#include <random>
#include <string_view>

namespace {

// Characters of each script, each one a UTF-8 sequence.
constexpr std::string_view Latin[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "k", "l", "m", "n",
                                      "o", "p", "r", "s", "t", "u", "v", "w", "y", " ", " ", "e", "o"};
constexpr std::string_view Cyrillic[] = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к", "л", "м", "н",
                                         "о", "п", "р", "с", "т", "у", "ф", "ш", "я", " ", " ", "о", "а"};

// `length` counts characters, not bytes: 60 Cyrillic letters take 120 bytes.
template <std::size_t N>
std::string Words(std::mt19937& random, const std::string_view (&alphabet)[N], int length)
{
    std::uniform_int_distribution<std::size_t> pick(0, N - 1);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += alphabet[pick(random)];
    return text;
}

} // namespace

std::vector<BookRow> MakeBookRows(std::size_t count, bool wrongYears)
{
    std::mt19937 random(20141);
    std::uniform_int_distribution<int> titleLength(10, 60), nameLength(8, 25), publisherLength(4, 20);
    std::uniform_int_distribution<int> year(1950, 2014), percent(0, 99);
    std::vector<BookRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool cyrillic = i % 2 == 0;
        auto text = [&](int length) {
            return cyrillic ? Words(random, Cyrillic, length) : Words(random, Latin, length);
        };
        std::string title = text(titleLength(random));
        std::string author = text(nameLength(random));
        // The percent is drawn even when `wrongYears` is false, but a wrong year skips the year's
        // draw, so the two settings give different rows after the first wrong one.
        std::string yearText = percent(random) == 0 && wrongYears ? "19x5" : std::to_string(year(random));
        rows.push_back(
            {std::move(title), std::move(author), std::move(yearText), text(publisherLength(random))});
    }
    return rows;
}

std::string ClipboardText(const std::vector<BookRow>& rows)
{
    std::string text;
    for (const BookRow& row : rows)
        text += row[0] + '\t' + row[1] + '\t' + row[2] + '\t' + row[3] + '\n';
    return text;
}

void Digest::add(std::string_view text, char end)
{
    const auto step = [this](char c) {
        // Without the cast, a signed char above 127, as in Cyrillic text, would extend its sign
        // into the upper bits.
        value_ = (value_ ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    };
    for (const char c : text)
        step(c);
    // The end byte keeps "ab", "c" apart from "a", "bc".
    step(end);
}

std::uint64_t RowsDigest(const std::vector<BookRow>& rows)
{
    Digest digest;
    for (const BookRow& row : rows)
        for (std::size_t column = 0; column < row.size(); ++column)
            digest.add(row[column], column + 1 < row.size() ? '\t' : '\n');
    return digest.value();
}
