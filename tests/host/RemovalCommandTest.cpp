// zaprem's command line behind its "/S ": an optional /LOG= and the install
// log's path.
#include <gtest/gtest.h>

#include <string>

#include "engine/RemovalCommand.h"

namespace {

// Each row goes through ParseRemovalCommand once. The switch counts only in upper case and at the
// start, so "/log=" and "/S" stay part of the install log's path, which may hold spaces unquoted.
TEST(RemovalCommand, LogSwitchAndInstallLog)
{
    // The longest log path accepted: 259 characters pass, and the row that appends one more "l"
    // (260) must be refused.
    const std::string long259(259, 'l');
    const struct
    {
        int line;
        const std::string text;
        int bad;
        const char* installLog;
        // An empty string marks the row with the 259-character path, for which only the length is
        // compared.
        const char* logPath;     // null: no /LOG=
    } cases[] = {
        { __LINE__, "C:\\My App\\install.log", 0, "C:\\My App\\install.log", nullptr },
        { __LINE__, "", 0, "", nullptr },
        { __LINE__, "/S", 0, "/S", nullptr },
        { __LINE__, "/log=C:\\x.txt C:\\a\\install.log", 0, "/log=C:\\x.txt C:\\a\\install.log", nullptr },
        { __LINE__, "/LOG=C:\\x.txt C:\\My App\\install.log", 0, "C:\\My App\\install.log", "C:\\x.txt" },
        { __LINE__, "/LOG=C:\\x.txt   C:\\a\\install.log", 0, "C:\\a\\install.log", "C:\\x.txt" },
        { __LINE__, "\"/LOG=C:\\a b.txt\" C:\\a\\install.log", 0, "C:\\a\\install.log", "C:\\a b.txt" },
        { __LINE__, "/LOG=\"C:\\a b.txt\" C:\\a\\install.log", 0, "C:\\a\\install.log", "C:\\a b.txt" },
        { __LINE__, "/LOG=" + long259 + " C:\\a\\install.log", 0, "C:\\a\\install.log", "" },
        { __LINE__, "/LOG=" + long259 + "l C:\\a\\install.log", 1, nullptr, nullptr },
        { __LINE__, "/LOG=C:\\x.txt", 1, nullptr, nullptr },
        { __LINE__, "/LOG=C:\\x.txt ", 1, nullptr, nullptr },
        { __LINE__, "/LOG= C:\\a\\install.log", 1, nullptr, nullptr },
        { __LINE__, "/LOG=\"C:\\a b.txt C:\\a\\install.log", 1, nullptr, nullptr },
        { __LINE__, "/LOG=\"C:\\a\"b C:\\a\\install.log", 1, nullptr, nullptr },
        { __LINE__, "/LOG=\"\" C:\\a\\install.log", 1, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
        const RemovalCommand command = ParseRemovalCommand(c.text.c_str());
        EXPECT_EQ(c.bad, command.bad);
        // A refused row holds null for both paths, so nothing past the flag may be compared.
        if (c.bad)
            continue;
        EXPECT_STREQ(c.installLog, command.installLog);
        if (c.logPath == nullptr) {
            EXPECT_EQ(nullptr, command.logPath);
        } else if (*c.logPath != 0) {
            // The path is delimited by its length, not by a terminator: quoted "C:\a b.txt" must
            // come out as 10 characters, without its quotes.
            EXPECT_EQ(c.logPath, std::string(command.logPath, (size_t)command.logPathLength));
        } else {
            EXPECT_EQ(259, command.logPathLength);
        }
    }
    // A null command line must give an empty path, as an empty one does.
    EXPECT_STREQ("", ParseRemovalCommand(nullptr).installLog);
}

}  // namespace
