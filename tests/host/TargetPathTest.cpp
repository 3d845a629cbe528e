// Relative targets made full paths against the destination.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "engine/TargetPath.h"

namespace {

TEST(TargetPathTest, RelativeTargetsGoBelowTheDestination)
{
    struct Case { const char* target; const char* dest; const char* expected; } cases[] = {
        // Full paths stay.
        {"C:\\MyApp\\a.txt", "D:\\Other", "C:\\MyApp\\a.txt"},
        {"c:/MyApp/a.txt", "D:\\Other", "c:/MyApp/a.txt"},
        {"\\\\server\\share\\a.txt", "C:\\MyApp", "\\\\server\\share\\a.txt"},
        // Relative ones go below the destination.
        {"notes.txt", "C:\\MyApp", "C:\\MyApp\\notes.txt"},
        {"sub\\notes.txt", "C:\\MyApp\\", "C:\\MyApp\\sub\\notes.txt"},
        {"..\\up.txt", "C:\\MyApp", "C:\\MyApp\\..\\up.txt"},
        {"%APPDATA%\\a.exe", "C:\\MyApp", "C:\\MyApp\\%APPDATA%\\a.exe"},
        {"notes.txt", "C:\\", "C:\\notes.txt"},
        {"notes.txt", "\\\\server\\share\\App", "\\\\server\\share\\App\\notes.txt"},
        // Rooted ones on the destination's drive or share.
        {"\\ROOTED.TXT", "C:\\MyApp", "C:\\ROOTED.TXT"},
        {"/ROOTED.TXT", "D:\\MyApp", "D:\\ROOTED.TXT"},
        {"\\ROOTED.TXT", "\\\\server\\share\\App", "\\\\server\\share\\ROOTED.TXT"},
        // A drive without a separator: below the destination on its drive,
        // else that drive's root.
        {"C:notes.txt", "c:\\MyApp", "c:\\MyApp\\notes.txt"},
        {"E:notes.txt", "C:\\MyApp", "E:\\notes.txt"},
        // A destination that is not a full path changes nothing.
        {"notes.txt", "MyApp", "notes.txt"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        strcpy(buffer, c.target);
        EXPECT_EQ(1, MakeTargetAbsolute(buffer, sizeof buffer, c.dest)) << c.target;
        EXPECT_STREQ(c.expected, buffer) << c.target << " in " << c.dest;
    }
}

TEST(TargetPathTest, AResultThatDoesNotFitLeavesTheText)
{
    char buffer[17] = "notes.txt";
    EXPECT_EQ(0, MakeTargetAbsolute(buffer, 16, "C:\\App"));       // 17 bytes with its zero
    EXPECT_STREQ("notes.txt", buffer);
    EXPECT_EQ(1, MakeTargetAbsolute(buffer, 17, "C:\\App"));
    EXPECT_STREQ("C:\\App\\notes.txt", buffer);
}

}  // namespace
