// VekFormat: the length of a text that fits, -1 and a terminated cut of one
// that does not, and never a byte past the buffer. Built in both trees: on
// Win32 the formatter under it is the system runtime's, whose own answers at
// the edges differ from C99's.
#include <gtest/gtest.h>

#include <string.h>

#include "framework/Format.h"

namespace {

// "%s-%d" of text and 12 into a buffer of size bytes.
struct FormatCase
{
    int size;
    const char* text;
    int answer;
    const char* buffer;     // what the buffer then holds; null: untouched
};

const FormatCase kCases[] = {
    { 16, "ab", 5, "ab-12" },
    { 6, "ab", 5, "ab-12" },        // fits exactly, with its terminator
    { 5, "ab", -1, "ab-1" },        // one character too long
    { 2, "ab", -1, "a" },
    { 1, "ab", -1, "" },
    { 0, "ab", -1, nullptr },       // no room even for the terminator
};

TEST(VekFormat, AnswersLengthOrMinusOneAndStaysInside)
{
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        char buffer[32];
        memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(c.answer, VekFormat(buffer, c.size, "%s-%d", c.text, 12));
        if (c.buffer != nullptr) {
            EXPECT_STREQ(c.buffer, buffer);
        }
        for (size_t i = c.size; i < sizeof buffer; i++)
            ASSERT_EQ('Z', buffer[i]) << "byte " << i << " written";
    }
}

TEST(VekFormat, TheConversionsTheProgramsUse)
{
    char buffer[12];
    EXPECT_EQ(3, VekFormat(buffer, sizeof buffer, "%u%%", 42u));
    EXPECT_STREQ("42%", buffer);
    EXPECT_EQ(0, VekFormat(buffer, 1, "%s", ""));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(8, VekFormat(buffer, sizeof buffer, "%s %s", "Demo", "1.0"));
    EXPECT_STREQ("Demo 1.0", buffer);
    EXPECT_EQ(-1, VekFormat(buffer, sizeof buffer, "%s\\%s", "C:\\Program Files", "Demo"));
    EXPECT_STREQ("C:\\Program ", buffer);
}

// The bounded copy the programs use where the system's lstrcpynA was: at
// most size - 1 characters, terminated, a percent sign taken as it stands.
TEST(VekCopyText, CopiesAtMostSizeMinusOneCharacters)
{
    struct { int size; const char* text; int answer; const char* buffer; } cases[] = {
        { 8, "50%d %s", 7, "50%d %s" },
        { 7, "abcdef", 6, "abcdef" },
        { 4, "abcdef", -1, "abc" },
        { 1, "abcdef", -1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << c.size);
        char buffer[16];
        memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(c.answer, VekCopyText(buffer, c.size, c.text));
        EXPECT_STREQ(c.buffer, buffer);
        for (size_t i = c.size; i < sizeof buffer; i++)
            ASSERT_EQ('Z', buffer[i]) << "byte " << i << " written";
    }
}

}  // namespace
