// The name rule: case pairs over the whole of Windows-1252, trailing dots and
// spaces, separators.
#include <gtest/gtest.h>

#include <iconv.h>
#include <locale.h>
#include <string.h>
#include <wctype.h>

#include <string>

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
