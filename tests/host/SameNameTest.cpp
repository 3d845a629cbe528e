// The name rule: case pairs over the whole of Windows-1252, trailing dots and
// spaces, separators.
#include <gtest/gtest.h>

#include <iconv.h>
#include <locale.h>
#include <string.h>
#include <wctype.h>

#include <string>

#include "framework/TextCodec.h"
#include "package/NameFold.h"
#include "package/SameName.h"

namespace {

// The code point of a Windows-1252 byte through the C library's own
// converter, or 0 for the five bytes the code page leaves unassigned.
wchar_t CodePoint(unsigned char byte)
{
    iconv_t cd = iconv_open("WCHAR_T", "CP1252");
    EXPECT_NE(reinterpret_cast<iconv_t>(-1), cd);
    char in[1] = {static_cast<char>(byte)};
    wchar_t out[2] = {0, 0};
    char* inAt = in;
    char* outAt = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t done = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(cd);
    return done == static_cast<size_t>(-1) ? 0 : out[0];
}

// Every byte's fold agrees with Unicode's simple uppercase mapping (the C
// library's towupper in a UTF-8 locale), taken back into the code page: a
// byte folds to the byte of its upper case when the code page has one, and
// stays otherwise.
TEST(SameNameTest, FoldingIsUnicodesUpperCaseWithinTheCodePage)
{
    ASSERT_NE(nullptr, setlocale(LC_CTYPE, "C.UTF-8"));
    wchar_t points[256];
    for (int b = 0; b < 256; ++b)
        points[b] = CodePoint(static_cast<unsigned char>(b));
    int pairs = 0;
    for (int b = 0; b < 256; ++b) {
        int expected = b;
        if (points[b] != 0) {
            const wchar_t upper = static_cast<wchar_t>(towupper(static_cast<wint_t>(points[b])));
            for (int u = 0; u < 256; ++u)
                if (upper != points[b] && points[u] == upper)
                    expected = u;
        }
        EXPECT_EQ(expected, FoldNameByte(static_cast<unsigned char>(b))) << "byte 0x" << std::hex << b;
        pairs += expected != b;
    }
    setlocale(LC_CTYPE, "C");
    // a-z, à-þ without ÷, š, œ, ž, ÿ.
    EXPECT_EQ(26 + 30 + 4, pairs);
}

// The pairs written out, so that a reader sees them, and the bytes that look
// as if they had one.
TEST(SameNameTest, CasePairsAcrossTheCodePage)
{
    struct Case { const char* a; const char* b; int same; } cases[] = {
        {"a", "A", 1}, {"z", "Z", 1}, {"\xE9.ini", "\xC9.ini", 1},           // é É
        {"\xE0", "\xC0", 1}, {"\xFE", "\xDE", 1}, {"\xF8", "\xD8", 1},         // à À, þ Þ, ø Ø
        {"\x9A", "\x8A", 1}, {"\x9C", "\x8C", 1}, {"\x9E", "\x8E", 1},         // š Š, œ Œ, ž Ž
        {"\xFF", "\x9F", 1},                                                   // ÿ Ÿ
        {"\xF7", "\xD7", 0},                                                   // ÷ ×: no letters
        {"\xDF", "SS", 0}, {"\xDF", "s", 0},                                   // ß has no simple upper case
        {"\xB5", "M", 0}, {"\x83", "F", 0},                                    // µ, ƒ: upper case outside the code page
        {"\xE9", "E", 0}, {"\xC9", "e", 0},                                    // no accent folding
        {"\x8A", "S", 0}, {"\xFF", "Y", 0},
        {"@", "`", 0}, {"[", "{", 0}, {"^", "~", 0},                           // neighbours of the ASCII letters
        {"\xC0", "\xE0\xE0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.same, IsSameName(c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.same, IsSameName(c.b, c.a)) << c.b << " / " << c.a;
    }
}

// Paths: dots and spaces at the ends of components, separators, and what
// does not fold away.
TEST(SameNameTest, PathsThatNameOneFile)
{
    struct Case { const char* a; const char* b; int same; const char* key; } cases[] = {
        {"C:\\MyApp\\c.bak.", "c:\\myapp\\C.BAK", 1, "C:\\MYAPP\\C.BAK"},
        {"C:\\MyApp\\c.bak . .", "C:\\MyApp\\c.bak", 1, "C:\\MYAPP\\C.BAK"},
        {"C:\\dir.\\a.txt", "C:\\dir\\a.txt", 1, "C:\\DIR\\A.TXT"},
        {"C:\\dir \\a.txt", "C:\\dir\\a.txt", 1, "C:\\DIR\\A.TXT"},
        {"C:/MyApp//sub\\\\a.txt", "C:\\MyApp\\sub\\a.txt", 1, "C:\\MYAPP\\SUB\\A.TXT"},
        {"C:\\MyApp\\sub\\", "C:\\MyApp\\sub", 1, "C:\\MYAPP\\SUB"},
        {"\\\\server\\share\\a", "//SERVER/share/A", 1, "\\\\SERVER\\SHARE\\A"},
        {"\\\\server\\share\\a", "\\server\\share\\a", 0, "\\\\SERVER\\SHARE\\A"},
        {"\\a", "a", 0, "\\A"},
        {"%MAINDIR%\\\xE9.ini", "%maindir%\\\xC9.INI", 1, "%MAINDIR%\\\xC9.INI"},
        // Leading dots and spaces stay; so do inner ones.
        {"C:\\.a", "C:\\a", 0, "C:\\.A"},
        {"C:\\ a", "C:\\a", 0, "C:\\ A"},
        {"C:\\a b", "C:\\ab", 0, "C:\\A B"},
        {"C:\\a.b", "C:\\ab", 0, "C:\\A.B"},
        // "." and ".." are components of their own, not trailing dots.
        {"C:\\x\\..\\a", "C:\\x\\a", 0, "C:\\X\\..\\A"},
        {"C:\\x\\.\\a", "C:\\x\\a", 0, "C:\\X\\.\\A"},
        {"C:\\x\\..\\a", "C:\\X\\..\\A", 1, "C:\\X\\..\\A"},
        {"C:\\a\\b", "C:\\a\\b\\c", 0, "C:\\A\\B"},
        {"C:\\a\\bc", "C:\\a\\b\\c", 0, "C:\\A\\BC"},
        {"", "", 1, ""},
        {"", "\\", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.same, IsSameName(c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.same, IsSameName(c.b, c.a)) << c.b << " / " << c.a;
        char keyA[64], keyB[64];
        memset(keyA, 'x', sizeof keyA);
        MakeNameKey(c.a, keyA);
        MakeNameKey(c.b, keyB);
        EXPECT_STREQ(c.key, keyA) << c.a;
        EXPECT_LE(strlen(keyA), strlen(c.a));
        EXPECT_EQ(c.same, strcmp(keyA, keyB) == 0) << c.a << " / " << c.b;
    }
}

}  // namespace

// UTF-8 texts fold over the whole Basic Multilingual Plane, as Windows
// compares file names; the key stays no longer than the path.
TEST(SameName, Utf8NamesFoldAsUnicodePairsThem)
{
    SetUtf8Names(1);
    const struct { const char* a; const char* b; int same; } cases[] = {
        {"C:\\Caf\xC3\xA9", "c:\\CAF\xC3\x89", 1},                               // é É
        {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "\xCF\x89\xCE\x9C\xCE\x88\xCE\x93\xCE\x91", 1},  // Ωμέγα ωΜΈΓΑ
        {"\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9", "\xD1\x8E\xD0\xA0\xD0\x98\xD0\x99", 1},   // Юрий юРИЙ
        {"\xEF\xBC\xA1.txt", "\xEF\xBD\x81.TXT", 1},                               // Ａ ａ (fullwidth)
        {"\xC9\x90", "\xE2\xB1\xAF", 1},                                           // ɐ Ɐ: two bytes against three
        {"\xC2\xB5", "\xCE\xBC", 1},                                               // µ μ: both upper-case to Μ
        {"\xC3\xBF", "\xC5\xB8", 1},                                               // ÿ Ÿ
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.TXT. ", 1},     // 日本
        {"\xCE\x9A", "\xCE\x8A", 0},                                               // Κ Ί: bytes the old fold joined
        {"\xC3\x9F", "SS", 0},                                                     // ß
        {"\xC4\xB1", "I", 0},                                                      // ı
        {"\xC5\xBF", "S", 0},                                                      // ſ
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", 0},                               // beyond the BMP: as Windows, no fold
        {"a\xE9", "A\xC9", 0},                                                     // not UTF-8: bytes as they are
        {"a\xE9", "A\xE9", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.same, IsSameName(c.a, c.b)) << c.a << " | " << c.b;
        if (c.same) {
            EXPECT_EQ(NameKeyHash(c.a), NameKeyHash(c.b)) << c.a;
        }
        for (const char* path : {c.a, c.b}) {
            std::string key(strlen(path) + 1, '\x7f');
            MakeNameKey(path, &key[0]);
            EXPECT_LE(strlen(key.c_str()), strlen(path)) << path;
        }
    }
    SetUtf8Names(0);
}

// Every letter of the table folds to a letter of the same class and no
// longer, and folding twice changes nothing.
TEST(SameName, FoldTableIsAClassMapping)
{
    for (unsigned cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const unsigned f = FoldNameCodePoint(cp);
        char a[4], b[4];
        ASSERT_LE(PutUtf8(f, b), PutUtf8(cp, a)) << std::hex << cp;
        ASSERT_EQ(f, FoldNameCodePoint(f)) << std::hex << cp;
        ASSERT_GE(f, 0x80u) << std::hex << cp;
    }
    EXPECT_EQ(0x3A9u, FoldNameCodePoint(0x3C9));     // ω Ω
    EXPECT_EQ(0x42Eu, FoldNameCodePoint(0x44E));     // ю Ю
    EXPECT_EQ(0x13A0u, FoldNameCodePoint(0xAB70));   // Cherokee, an offset past 0x8000
    EXPECT_EQ(0x65E5u, FoldNameCodePoint(0x65E5));   // 日 has no case
}
