// Case-insensitive search and replacement, and macro expansion.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "framework/Limits.h"
#include "package/Macro.h"

namespace {

// In the order %MAINDIR%, %PROGRAM%, %OS% (which %WINDOWS% shares) and %SYSTEM%; the names behind
// %JRE% and %JREW% do not come from here.
const MacroValues kValues = {"D:\\Tools", "C:\\Program Files", "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"};

struct FindCase
{
    const char* text;
    const char* pattern;
    // Zero-based index of the first match, or -1 for none.
    int expected;
};

struct ExpandCase
{
    const char* text;
    const char* expected;
};

// Runs ExpandMacros on a heap copy of exactly size bytes and returns the text up to its
// terminator. The text and its terminator must fit in size, as the copy is not checked.
std::string Expand(const std::string& text, const MacroValues& values, int size = kRowBufferSize, int* result = nullptr)
{
    std::vector<char> buffer(size);
    memcpy(buffer.data(), text.c_str(), text.size() + 1);
    const int r = ExpandMacros(buffer.data(), size, values);
    if (result)
        *result = r;
    return buffer.data();
}

}  // namespace

TEST(FindNoCase, Table)
{
    // An empty pattern counts as not found, even in an empty text, so no caller gets a match of
    // length 0.
    const FindCase cases[] = {
        {"abc", "B", 1},
        {"xx%MainDir%\\a", "%MAINDIR%", 2},
        {"%maindir%", "%MAINDIR%", 0},
        {"aab", "ab", 1},            // a partial match does not hide the next start
        {"%JREW%", "%JRE%", -1},
        {"abc", "abcd", -1},
        {"abc", "", -1},
        {"", "a", -1},
        {"", "", -1},
        {"\xE4", "\xC4", -1},        // only ASCII letters fold
        {"[", "{", -1},              // '[' and '{' differ by the case bit, yet are no letters
        {"a@b", "A@B", 0},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(c.expected, FindNoCase(c.text, c.pattern)) << "\"" << c.text << "\" / \"" << c.pattern << "\"";
}

TEST(ReplaceFirst, LongerShorterAndMissing)
{
    // ReplaceFirst is given no size, so the buffer must have room for the result, here 30
    // characters and the terminator.
    char buffer[64] = "%MainDir%\\APP.EXE";
    EXPECT_EQ(0, ReplaceFirst(buffer, "%MAINDIR%", "C:\\Program Files\\MyApp"));
    EXPECT_STREQ("C:\\Program Files\\MyApp\\APP.EXE", buffer);

    strcpy(buffer, "x %PRODUCT% y %PRODUCT%");
    // Just one occurrence is replaced per call; the second %PRODUCT% stays.
    EXPECT_EQ(2, ReplaceFirst(buffer, "%product%", "Ab"));
    EXPECT_STREQ("x Ab y %PRODUCT%", buffer);

    strcpy(buffer, "unchanged");
    EXPECT_EQ(-1, ReplaceFirst(buffer, "%OS%", "C:\\WINDOWS"));
    EXPECT_STREQ("unchanged", buffer);

    strcpy(buffer, "a%X%b");
    // An empty value removes the macro and closes the gap.
    EXPECT_EQ(1, ReplaceFirst(buffer, "%X%", ""));
    EXPECT_STREQ("ab", buffer);
}

TEST(ReplaceFirstWithin, SearchesFromPositionAndRefusesWhatDoesNotFit)
{
    char buffer[16] = "%A%.%A%";
    // Searching from 1 passes over the match at 0. The result counts from the start of the buffer,
    // so it is 4 and not 3.
    EXPECT_EQ(4, ReplaceFirstWithin(buffer, sizeof buffer, 1, "%a%", "xy"));
    EXPECT_STREQ("%A%.xy", buffer);
    // The text is now 6 characters long, so 7 lies behind its terminator. That start, like a
    // negative one, gives -1 although %A% still stands at 0.
    EXPECT_EQ(-1, ReplaceFirstWithin(buffer, sizeof buffer, 7, "%A%", "xy"));
    EXPECT_EQ(-1, ReplaceFirstWithin(buffer, sizeof buffer, -1, "%A%", "xy"));

    // "%A%.xy" (6) with "%A%" -> 12 characters: 13 bytes fit, 12 do not.
    char exact[13];
    strcpy(exact, "%A%.xy");
    // -2 means found but too long, as opposed to -1 for not found. The text must stay whole, since
    // the next call works on it again.
    EXPECT_EQ(-2, ReplaceFirstWithin(exact, 12, 0, "%A%", "123456789"));
    EXPECT_STREQ("%A%.xy", exact);
    EXPECT_EQ(0, ReplaceFirstWithin(exact, 13, 0, "%A%", "123456789"));
    EXPECT_STREQ("123456789.xy", exact);
}

TEST(ExpandMacros, Table)
{
    const ExpandCase cases[] = {
        {"%MainDir%\\bin\\%JREW%", "D:\\Tools\\bin\\jrew.exe"},
        {"%MAINDIR%\\APP.EXE", "D:\\Tools\\APP.EXE"},
        {"%SYSTEM%\\a.dll;%system%\\b.dll", "C:\\WINDOWS\\SYSTEM\\a.dll;C:\\WINDOWS\\SYSTEM\\b.dll"},
        {"%OS%\\A", "C:\\WINDOWS\\A"},
        {"%WINDOWS%\\A", "C:\\WINDOWS\\A"},
        {"%PROGRAM%\\MyApp", "C:\\Program Files\\MyApp"},
        {"%JRE% %jrew%", "jre.exe jrew.exe"},
        {"C:\\plain\\text %NOMACRO% 100%", "C:\\plain\\text %NOMACRO% 100%"},
        {"", ""},
        {"%MAINDIR", "%MAINDIR"},
    };
    for (const ExpandCase& c : cases) {
        int result = 0;
        EXPECT_EQ(c.expected, Expand(c.text, kValues, kRowBufferSize, &result)) << c.text;
        // The result is 1 even when nothing was replaced; 0 is kept for a refusal.
        EXPECT_EQ(1, result) << c.text;
    }
}

TEST(ExpandMacros, TextWithoutMacrosIsByteIdentical)
{
    char buffer[kRowBufferSize];
    // The filler makes a write behind the terminator visible: the text takes bytes 0 to 13, and
    // the rest must still be 'Z'.
    memset(buffer, 'Z', sizeof buffer);
    strcpy(buffer, "C:\\Data\\x.txt");
    EXPECT_EQ(1, ExpandMacros(buffer, sizeof buffer, kValues));
    EXPECT_STREQ("C:\\Data\\x.txt", buffer);
    for (size_t i = strlen(buffer) + 1; i < sizeof buffer; ++i)
        ASSERT_EQ('Z', buffer[i]) << i;
}

// Expansion follows the table order: a later macro that an earlier value
// brings in is expanded, an earlier one that a later value brings in stays.
TEST(ExpandMacros, TableOrderDecidesWhatValuesBringIn)
{
    const MacroValues laterBroughtIn = {"%SYSTEM%\\x", "P", "W", "S"};
    EXPECT_EQ("S\\x\\a", Expand("%MAINDIR%\\a", laterBroughtIn));

    const MacroValues earlierBroughtIn = {"M", "P", "W", "%MAINDIR%\\y"};
    // The %MAINDIR% pass is over by the time the %SYSTEM% pass inserts this value.
    EXPECT_EQ("%MAINDIR%\\y\\a", Expand("%SYSTEM%\\a", earlierBroughtIn));

    const MacroValues osBringsWindows = {"M", "P", "%WINDOWS%", "S"};
    EXPECT_EQ("%WINDOWS%", Expand("%OS%", osBringsWindows));   // "%WINDOWS%" holds the value %WINDOWS%
}

// A value holding its own macro ends: the search goes on behind the value.
TEST(ExpandMacros, ValueHoldingItsOwnMacroEnds)
{
    // Searching again from the start would find the inserted macro each time and grow the text by
    // 3 characters a round. The value is 12 characters long, so the search resumes at 12.
    const MacroValues selfMain = {"X:\\%MAINDIR%", "P", "W", "S"};
    EXPECT_EQ("X:\\%MAINDIR%\\a", Expand("%MAINDIR%\\a", selfMain));
    EXPECT_EQ("X:\\%MAINDIR%;X:\\%MAINDIR%", Expand("%maindir%;%MainDir%", selfMain));

    // Matching ignores case, so a value with its macro in another case would loop just the same.
    const MacroValues selfLowerCase = {"X:\\%maindir%", "P", "W", "S"};
    EXPECT_EQ("X:\\%maindir%\\a", Expand("%MAINDIR%\\a", selfLowerCase));

    // The self-containing value still lets later macros expand inside it.
    const MacroValues selfAndLater = {"%MAINDIR%%OS%", "P", "W", "S"};
    EXPECT_EQ("%MAINDIR%W", Expand("%MAINDIR%", selfAndLater));

    const MacroValues selfTwice = {"M", "P", "W", "%SYSTEM%%SYSTEM%"};
    EXPECT_EQ("%SYSTEM%%SYSTEM%|%SYSTEM%%SYSTEM%", Expand("%SYSTEM%|%SYSTEM%", selfTwice));
}

TEST(ExpandMacros, ResultMustFitTheBuffer)
{
    // "D:\Tools\Longer" (15) + "\" + a tail of 239 makes 255 characters.
    const MacroValues values = {"D:\\Tools\\Longer", "P", "W", "S"};
    const std::string tail(239, 'f');
    const std::string fits = "%MAINDIR%\\" + tail;
    // Only the expanded text is too long, at 256 characters; the input itself has 250 and fits the
    // buffer.
    const std::string tooLong = "%MAINDIR%\\" + tail + "g";

    char* exact = new char[kRowBufferSize];
    strcpy(exact, fits.c_str());
    EXPECT_EQ(1, ExpandMacros(exact, kRowBufferSize, values));
    EXPECT_EQ(255u, strlen(exact));
    EXPECT_EQ("D:\\Tools\\Longer\\" + tail, std::string(exact));

    strcpy(exact, tooLong.c_str());
    EXPECT_EQ(0, ExpandMacros(exact, kRowBufferSize, values));
    EXPECT_EQ(tooLong, std::string(exact));
    delete[] exact;

    // A refusal in a later pass leaves the earlier passes undone as well.
    const std::string system(300, 's');
    const MacroValues longSystem = {"M", "P", "W", system.c_str()};
    // The %MAINDIR% pass succeeds before the 300 characters of %SYSTEM% fail to fit, yet the
    // caller must get back the original text and not "M\%SYSTEM%".
    char buffer[kRowBufferSize] = "%MAINDIR%\\%SYSTEM%";
    EXPECT_EQ(0, ExpandMacros(buffer, sizeof buffer, longSystem));
    EXPECT_STREQ("%MAINDIR%\\%SYSTEM%", buffer);
}

TEST(ExpandMacros, TextAlreadyTooLongForSizeIsRefused)
{
    char buffer[16] = "%OS%\\abcdefghij";
    // The text has 15 characters, so its terminator lies beyond the 8 bytes stated.
    EXPECT_EQ(0, ExpandMacros(buffer, 8, kValues));
    EXPECT_STREQ("%OS%\\abcdefghij", buffer);
}
