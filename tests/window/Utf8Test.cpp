#include "window/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QString Units(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units)
        text += QChar(unit);
    return text;
}

TEST(Utf8Test, EveryQtTextComesBackUnchanged)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("Война и мир"),
        QStringLiteral("😀 emoji"),
        QStringLiteral("e\u0301 combining"),
        QStringLiteral("עברית right to left"),
        QString(QStringLiteral("nul\0inside")),
        Units({u'a', 0xD83D}),           // lone high surrogate at the end
        Units({0xDE00, u'a'}),           // lone low surrogate
        Units({0xDE00, 0xD83D}),         // the pair's halves in the wrong order
        Units({0xD83D, 0xD83D, 0xDE00}), // a lone high one before a whole pair
        // The edges of the planes, on either side of a lone surrogate's careful path.
        Units({0xFFFF, 0xD800, 0xDC00}),
        Units({0xD800, 0xDC00, 0xDC00}),
    };
    for (const QString& text : texts)
        EXPECT_EQ(FromUtf8(ToUtf8(text)), text) << text.toStdString();
}

TEST(Utf8Test, WritesStandardUtf8ForWholeText)
{
    // U+FFFF and U+10000, the last character of the first plane and the first beyond it.
    EXPECT_EQ(ToUtf8(Units({0xFFFF, 0xD800, 0xDC00})), "\xEF\xBF\xBF\xF0\x90\x80\x80");
    EXPECT_EQ(ToUtf8(Units({0xDC00, 0xD800, 0xDC00})), "\xED\xB0\x80\xF0\x90\x80\x80");
    EXPECT_EQ(FromUtf8("\xED\xB0\x80\xF0\x90\x80\x80\xEF\xBF\xBF"), Units({0xDC00, 0xD800, 0xDC00, 0xFFFF}));
    EXPECT_EQ(ToUtf8(QStringLiteral("Год 😀")), "Год 😀");
    EXPECT_EQ(FromUtf8("Год 😀"), QStringLiteral("Год 😀"));
    EXPECT_EQ(ToUtf8(QString(QStringLiteral("a\0b"))), std::string("a\0b", 3));
}

TEST(Utf8Test, ReplacesBytesThatAreNotText)
{
    const QString replacement(QChar::ReplacementCharacter);
    EXPECT_EQ(FromUtf8("\xFF"), replacement);
    EXPECT_EQ(FromUtf8("a\x80z"), "a" + replacement + "z");
    EXPECT_EQ(FromUtf8("\xC0\xAF"), replacement + replacement);                       // overlong '/'
    EXPECT_EQ(FromUtf8("\xE2\x82"), replacement + replacement);                       // cut short
    EXPECT_EQ(FromUtf8("\xF4\x90\x80\x80"), QString(4, QChar::ReplacementCharacter)); // past U+10FFFF
    // The same where a lone surrogate's lead byte sends the text through the careful decoder.
    EXPECT_EQ(FromUtf8("\xED\xA0\x80\xFF\xC0\xAF"),
              Units({0xD800}) + QString(3, QChar::ReplacementCharacter));
    EXPECT_EQ(FromUtf8("\xED\xA0"), replacement + replacement);
}

TEST(Utf8Test, TellsTextQtReadsWithoutLossFromAnyOther)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool text;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII longer than a word", "Война и мир? no: plain ASCII, 33 b", true},
        {"every length", "a\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80z", true},
        {"the last of each length", "\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},
        {"noncharacters and the BOM", "\xEF\xBF\xBE\xEF\xBB\xBF", true},
        {"NUL", std::string("a\0b", 3), true},
        {"two-byte letters and spaces, longer than a word", "Война и мир, том первый", true},
        {"cut short deep in a long text", "Война и мир\xD0z, том", false},
        {"stray continuation after ASCII", "abcdefgh\x80", false},
        {"overlong two bytes", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"surrogate's code", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short at the end", "abc\xE2\x82", false},
        {"lead without continuation", "\xE2\x82z", false},
        {"no such lead", "\xF8\x88\x80\x80\x80", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf8(c.bytes), c.text) << c.name;
        // What it says agrees with Qt's decoder: text comes back from it as it was.
        const QByteArray bytes(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8() == bytes, c.text) << c.name;
    }
}

TEST(Utf8Test, TellsTextInLongRunsAsByteByByte)
{
    // Every run of up to four bytes from the edges of UTF-8's ranges, written where a run read many
    // bytes at a time is split (across the 32- and 64-byte edges and at the very end) of an otherwise
    // valid text of one-, two- and three-byte letters; the answer must be the byte-by-byte one, and
    // agree with Qt's decoder.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                   0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    std::string filler;
    while (filler.size() < 90)
        filler += "ab\xD0\x96\xE2\x82\xAC";
    filler.resize(91); // whole letters
    std::size_t checked = 0, valid = 0;
    for (const unsigned char a : edges)
        for (const unsigned char b : edges)
            for (const unsigned char c : edges)
                for (const unsigned char d : edges) {
                    const char run[] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                                        static_cast<char>(d)};
                    for (const std::size_t at : {std::size_t{30}, std::size_t{63}, std::size_t{86}}) {
                        std::string text = filler.substr(0, at) + std::string(run, 4);
                        if (at != 86)
                            text += "xyz";
                        const bool expected = IsUtf8Bytewise(text);
                        ASSERT_EQ(IsUtf8(text), expected) << testing::PrintToString(text);
                        valid += expected;
                        ++checked;
                    }
                }
    // Both answers come up, and the byte-by-byte one is Qt's.
    EXPECT_GT(valid, 0U);
    EXPECT_LT(valid, checked);
    for (const std::string_view text :
         {std::string_view("\xE2\x82\xAC\xF0\x9F\x98\x80"), std::string_view("\xF4\x90\x80\x80"),
          std::string_view("\xED\xA0\x80"), std::string_view("\xC3")}) {
        const std::string long_text = filler + std::string(text);
        const QByteArray bytes(long_text.data(), static_cast<qsizetype>(long_text.size()));
        EXPECT_EQ(IsUtf8(long_text), QString::fromUtf8(bytes).toUtf8() == bytes)
            << testing::PrintToString(text);
    }
}

TEST(Utf8Test, TellsACharacterSplitByAnAsciiRunAcrossWordsAndBlocks)
{
    // A character begun where an 8-byte word or a 32-byte block ends, or anywhere near, then a run of
    // ASCII that may fill the next words or blocks whole, then the rest of the character as stray
    // continuations, or nothing: every such text is wrong, and the word and block checks must carry
    // what was left unfinished over the ASCII they skip. The same character whole is right. Every
    // place across the 8-, 16-, 32- and 64-byte edges, in texts long enough for the block check.
    const std::string_view characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const std::size_t runs[] = {1, 7, 8, 9, 31, 32, 33, 64, 65};
    const auto letters = [](std::size_t size) {
        // Valid letters of one and three bytes, `size` bytes in all.
        std::string text;
        while (text.size() < size)
            text += text.size() % 5 == 0 && size - text.size() >= 3 ? "\xE2\x84\x96" : "a";
        return text;
    };
    const std::string tail(80, 'z');
    std::size_t checked = 0;
    for (const std::string_view character : characters)
        for (std::size_t at = 0; at <= 130; ++at)
            for (std::size_t before = 1; before < character.size(); ++before)
                for (const std::size_t run : runs)
                    for (const bool stray : {true, false}) {
                        const std::string ascii(run, 'x');
                        std::string text = letters(at);
                        text += character.substr(0, before);
                        text += ascii;
                        if (stray)
                            text += character.substr(before);
                        text += tail;
                        SCOPED_TRACE(testing::PrintToString(text));
                        ASSERT_FALSE(IsUtf8Bytewise(text));
                        ASSERT_FALSE(IsUtf8(text));
                        const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
                        ASSERT_NE(QString::fromUtf8(bytes).toUtf8(), bytes);
                        const std::string whole = letters(at) + std::string(character) + ascii + tail;
                        ASSERT_TRUE(IsUtf8Bytewise(whole));
                        ASSERT_TRUE(IsUtf8(whole));
                        ++checked;
                    }
    EXPECT_EQ(checked, std::size_t{131} * (1 + 2 + 3) * std::size(runs) * 2);
}

TEST(Utf8Test, CountsTheUtf16UnitsAUtf8TextBecomes)
{
    for (const QString& text : {QString(), QStringLiteral("Война"), QStringLiteral("a😀b"),
                                Units({0xD83D, u'x'}), QString(QStringLiteral("nul\0"))})
        EXPECT_EQ(Utf16Length(ToUtf8(text)), static_cast<std::size_t>(text.size())) << text.toStdString();
}

} // namespace
