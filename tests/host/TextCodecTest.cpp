// Windows-1252 and UTF-8: every byte there and back, and what is not UTF-8.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "framework/TextCodec.h"

namespace {

// Python's cp1252 codec, with the five unassigned bytes as Windows maps them.
const unsigned kExpected80To9F[32] = {
    0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
    0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178,
};

std::string Utf8Of(unsigned cp)
{
    char bytes[4];
    return std::string(bytes, static_cast<size_t>(PutUtf8(cp, bytes)));
}

}  // namespace

TEST(TextCodec, EveryByteGoesToUtf8AndBack)
{
    for (int b = 1; b < 256; ++b) {
        const unsigned expected = b >= 0x80 && b < 0xA0 ? kExpected80To9F[b - 0x80] : static_cast<unsigned>(b);
        EXPECT_EQ(expected, CodePointOfCp1252(static_cast<unsigned char>(b))) << b;
        const char in[2] = {static_cast<char>(b), 0};
        char wide[8] = "sentin";
        ASSERT_EQ(static_cast<int>(Utf8Of(expected).size()), Cp1252ToUtf8(in, wide, sizeof wide)) << b;
        EXPECT_EQ(Utf8Of(expected), wide) << b;
        char narrow[4] = "xyz";
        ASSERT_EQ(1, Utf8ToCp1252(wide, narrow, sizeof narrow)) << b;
        EXPECT_EQ(b, static_cast<unsigned char>(narrow[0])) << b;
        EXPECT_EQ(b, Cp1252OfCodePoint(expected)) << b;
    }
}

TEST(TextCodec, CharactersWithoutAByteAreRefused)
{
    // Greek, Cyrillic, Japanese, a character beyond the BMP, and Latin
    // letters of other code pages.
    for (unsigned cp : {0x3A9u, 0x42Eu, 0x65E5u, 0x1F600u, 0x141u, 0x100u, 0x9Fu + 0x100u}) {
        EXPECT_EQ(-1, Cp1252OfCodePoint(cp)) << cp;
        const std::string text = "a" + Utf8Of(cp);
        char out[16] = "sentinel";
        EXPECT_EQ(-1, Utf8ToCp1252(text.c_str(), out, sizeof out)) << cp;
        EXPECT_STREQ("", out);
    }
}

TEST(TextCodec, InvalidUtf8IsRecognised)
{
    const struct { const char* text; int sound; } cases[] = {
        {"", 1},
        {"plain", 1},
        {"Caf\xC3\xA9", 1},
        {"\xCE\xA9 \xD0\xAE \xE6\x97\xA5 \xF0\x9F\x98\x80", 1},
        {"\xEF\xBF\xBF", 1},                  // U+FFFF
        {"\xF4\x8F\xBF\xBF", 1},              // U+10FFFF
        {"Caf\xE9", 0},                       // a Windows-1252 text
        {"\x80", 0},                          // a stray continuation byte
        {"\xC3", 0},                          // cut short at the end
        {"\xE6\x97", 0},
        {"\xE6\x97x", 0},
        {"\xC0\xAF", 0},                      // overlong '/'
        {"\xC1\xBF", 0},
        {"\xE0\x80\xAF", 0},
        {"\xF0\x80\x80\xAF", 0},
        {"\xED\xA0\x80", 0},                  // a surrogate
        {"\xED\xBF\xBF", 0},
        {"\xF4\x90\x80\x80", 0},              // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFE", 0},
        {"\xFF", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sound, IsUtf8Text(c.text)) << c.text;
}

TEST(TextCodec, ConversionsStopAtTheBufferEnd)
{
    char out[4] = "xyz";
    EXPECT_EQ(-1, Cp1252ToUtf8("a\xE9", out, 3));       // "a" + two bytes + zero: four
    EXPECT_STREQ("", out);
    EXPECT_EQ(3, Cp1252ToUtf8("a\xE9", out, 4));
    EXPECT_STREQ("a\xC3\xA9", out);
    EXPECT_EQ(-1, Utf8ToCp1252("abc", out, 3));
    EXPECT_EQ(3, Utf8ToCp1252("a\xC3\xA9" "b", out, 4));
    EXPECT_STREQ("a\xE9" "b", out);
    EXPECT_EQ(-1, Utf8ToCp1252("a\xE9", out, sizeof out));   // not UTF-8
}

TEST(TextCodec, WidensAStringInPlace)
{
    CString text("\x80 \xC9t\xE9 \x81");
    ASSERT_TRUE(WidenCp1252(text));
    EXPECT_STREQ("\xE2\x82\xAC \xC3\x89t\xC3\xA9 \xC2\x81", static_cast<const char*>(text));
}

TEST(TextCodec, NarrowLineKeepsWhatWindows1252CannotSay)
{
    const struct { const char* line; const char* out; } cases[] = {
        {"CopyFile C:\\App\\plain.txt", "CopyFile C:\\App\\plain.txt"},
        {"CopyFile C:\\Caf\xC3\xA9\\\xE2\x82\xAC.txt", "CopyFile C:\\Caf\xE9\\\x80.txt"},
        // Cyrillic has no Windows-1252 bytes: the line stays UTF-8.
        {"CreateFolder C:\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9", "CreateFolder C:\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9"},
        // "Ã©" in Windows-1252 is C3 A9, which reads back as "é": kept as UTF-8.
        {"CopyFile C:\\\xC3\x83\xC2\xA9", "CopyFile C:\\\xC3\x83\xC2\xA9"},
    };
    for (const auto& c : cases) {
        std::string out(strlen(c.line) + 1, 'x');
        NarrowLine(c.line, &out[0]);
        EXPECT_STREQ(c.out, out.c_str()) << c.line;
    }
}
