// The installer's command line: which lines open the wizard, which install
// unattended (and with what password and directory), and which are refused.
#include <gtest/gtest.h>

#include <string>

#include "stub/CommandLine.h"

namespace {

// Marks a switch that was not given, which differs from one given without a value: "/S /P=" has
// the password "", while "/S" has none.
const char* const kNone = "<none>";

struct LineCase
{
    // Filled from __LINE__ in each row, so a failure message leads straight to the row that
    // failed.
    int line;
    std::string text;
    CommandKind kind;
    std::string password;     // kNone: no /P=
    std::string directory;    // kNone: no /D=
};

// The value is read by pointer and length, not up to a terminating zero: in "/S /P=secret /D=C:\x"
// it is the 6 characters in the middle. A null pointer means no /P=, a length of 0 an empty
// password.
std::string Password(const InstallCommand& c)
{
    return c.password != nullptr ? std::string(c.password, (size_t)c.passwordLength) : kNone;
}

// Same convention as Password: null for no /D=, otherwise pointer and length.
std::string Directory(const InstallCommand& c)
{
    return c.directory != nullptr ? std::string(c.directory, (size_t)c.directoryLength) : kNone;
}

TEST(StubCommandLine, Grammar)
{
    // 3 + 125 characters make 128, the longest directory accepted. The rows that add an "x" reach
    // 129 and are refused, with or without quotes.
    const std::string dir128 = "C:\\" + std::string(125, 'd');
    // Exactly one space belongs to the " /D=" that ends a password: "open sesame" with two spaces
    // behind it keeps one of them. Without a space in front, /D= is part of the password, as in
    // "a/D=b". Unquoted trailing spaces belong to the value, while spaces after a closing quote
    // are dropped.
    const LineCase cases[] = {
        // No switches: the wizard.
        { __LINE__, "", kCommandWizard, kNone, kNone },
        { __LINE__, "   ", kCommandWizard, kNone, kNone },
        // /S alone, or followed by spaces.
        { __LINE__, "/S", kCommandUnattended, kNone, kNone },
        { __LINE__, "/S   ", kCommandUnattended, kNone, kNone },
        { __LINE__, "  /S", kCommandUnattended, kNone, kNone },
        // /D= takes the rest of the line, spaces and all.
        { __LINE__, "/S /D=C:\\Program Files\\My App", kCommandUnattended, kNone, "C:\\Program Files\\My App" },
        { __LINE__, "/S   /D=C:\\x", kCommandUnattended, kNone, "C:\\x" },
        { __LINE__, "/S /D=C:\\x /P=secret", kCommandUnattended, kNone, "C:\\x /P=secret" },
        { __LINE__, "/S /D=C:\\trailing ", kCommandUnattended, kNone, "C:\\trailing " },
        { __LINE__, "/S /D=" + dir128, kCommandUnattended, kNone, dir128 },
        // /P= ends at the first " /D=", or with the line.
        { __LINE__, "/S /P=secret", kCommandUnattended, "secret", kNone },
        { __LINE__, "/S /P=secret /D=C:\\x", kCommandUnattended, "secret", "C:\\x" },
        { __LINE__, "/S /P=open sesame /D=C:\\x y", kCommandUnattended, "open sesame", "C:\\x y" },
        { __LINE__, "/S /P=open sesame  /D=C:\\x", kCommandUnattended, "open sesame ", "C:\\x" },
        { __LINE__, "/S /P=tail ", kCommandUnattended, "tail ", kNone },
        { __LINE__, "/S /P=a/D=b", kCommandUnattended, "a/D=b", kNone },
        { __LINE__, "/S /P=", kCommandUnattended, "", kNone },
        { __LINE__, "/S /P= /D=C:\\x", kCommandUnattended, "", "C:\\x" },
        // A value in double quotes, around the switch or the value, as shells
        // and deployment tools pass an argument with spaces.
        { __LINE__, "/S /P=\"quoted\"", kCommandUnattended, "quoted", kNone },
        { __LINE__, "/S \"/P=open sesame\" \"/D=C:\\a b\"", kCommandUnattended, "open sesame", "C:\\a b" },
        { __LINE__, "/S /P=\"a b\" /D=\"C:\\a b\"", kCommandUnattended, "a b", "C:\\a b" },
        { __LINE__, "/S /P=secret \"/D=C:\\Program Files\\App\"", kCommandUnattended, "secret", "C:\\Program Files\\App" },
        { __LINE__, "/S /P=\"\"", kCommandUnattended, "", kNone },
        { __LINE__, "/S \"/D=C:\\Program Files\\App\"", kCommandUnattended, kNone, "C:\\Program Files\\App" },
        { __LINE__, "/S /D=\"C:\\Program Files\\App\"", kCommandUnattended, kNone, "C:\\Program Files\\App" },
        { __LINE__, "/S /D=\"C:\\x y\"", kCommandUnattended, kNone, "C:\\x y" },
        { __LINE__, "/S \"/D=C:\\x y\"", kCommandUnattended, kNone, "C:\\x y" },
        { __LINE__, "/S /D=\"C:\\x\"  ", kCommandUnattended, kNone, "C:\\x" },
        { __LINE__, "/S \"/D=" + dir128 + "\"", kCommandUnattended, kNone, dir128 },

        // Text that does not begin with a switch is passed over: the wizard.
        { __LINE__, "setup", kCommandWizard, kNone, kNone },
        { __LINE__, "  C:\\x y", kCommandWizard, kNone, kNone },
        { __LINE__, "\"/S\"", kCommandWizard, kNone, kNone },
        // Any other line of switches is refused.
        { __LINE__, "/s", kCommandBad, kNone, kNone },
        { __LINE__, "/SX", kCommandBad, kNone, kNone },
        { __LINE__, "/S/D=C:\\x", kCommandBad, kNone, kNone },
        { __LINE__, "/S\t/D=C:\\x", kCommandBad, kNone, kNone },
        { __LINE__, "/S /X", kCommandBad, kNone, kNone },
        { __LINE__, "/S /S", kCommandBad, kNone, kNone },
        { __LINE__, "/S /d=C:\\x", kCommandBad, kNone, kNone },
        { __LINE__, "/S /p=secret", kCommandBad, kNone, kNone },
        { __LINE__, "/S /D", kCommandBad, kNone, kNone },
        { __LINE__, "/S /D=", kCommandBad, kNone, kNone },
        { __LINE__, "/S /P=secret /D=", kCommandBad, kNone, kNone },
        { __LINE__, "/S /D=" + dir128 + "x", kCommandBad, kNone, kNone },
        { __LINE__, "/S /D=\"C:\\x y", kCommandBad, kNone, kNone },
        { __LINE__, "/S \"/D=C:\\x y", kCommandBad, kNone, kNone },
        { __LINE__, "/S /D=\"C:\\x\" y", kCommandBad, kNone, kNone },
        { __LINE__, "/S /D=C:\\x\"y", kCommandBad, kNone, kNone },
        { __LINE__, "/S /D=\"\"", kCommandBad, kNone, kNone },
        { __LINE__, "/S \"/D=" + dir128 + "x\"", kCommandBad, kNone, kNone },
        { __LINE__, "/S \"/P=secret", kCommandBad, kNone, kNone },
        // A quote that does not close where a value may end.
        { __LINE__, "/S /P=\"a\"b", kCommandBad, kNone, kNone },
        { __LINE__, "/S /P=\"half /D=C:\\x", kCommandBad, kNone, kNone },
        // The usage: /? alone, or behind /S; nothing else with it.
        { __LINE__, "/?", kCommandUsage, kNone, kNone },
        { __LINE__, "  /?  ", kCommandUsage, kNone, kNone },
        { __LINE__, "/S /?", kCommandUsageQuiet, kNone, kNone },
        { __LINE__, "/? /S", kCommandBad, kNone, kNone },
        { __LINE__, "/S /? /D=C:\\x", kCommandBad, kNone, kNone },
        { __LINE__, "/?x", kCommandBad, kNone, kNone },
        { __LINE__, "/X", kCommandBad, kNone, kNone },
        { __LINE__, "/S C:\\x", kCommandBad, kNone, kNone },
    };
    for (const LineCase& c : cases) {
        const InstallCommand got = ParseCommandLine(c.text.c_str());
        EXPECT_EQ(c.kind, got.kind) << "line " << c.line << ": \"" << c.text << "\"";
        // Password and directory are compared only for unattended lines; in the other rows kNone
        // just fills the columns.
        if (c.kind != kCommandUnattended)
            continue;
        EXPECT_EQ(c.password, Password(got)) << "line " << c.line;
        EXPECT_EQ(c.directory, Directory(got)) << "line " << c.line;
    }
}

TEST(StubCommandLine, NullIsTheEmptyLine)
{
    // A null pointer is read as a line without switches, so it opens the wizard instead of being
    // refused.
    EXPECT_EQ(kCommandWizard, ParseCommandLine(nullptr).kind);
}

}  // namespace

namespace {

// Every refused line is told apart on standard error: what is wrong, with the
// text at fault, then the usage; a password is never repeated.
TEST(StubCommandLine, RefusalsSayWhatIsWrong)
{
    // 3 + 126 characters, one more than the limit of 128.
    const std::string dir129 = "C:\\" + std::string(126, 'd');
    // The text at fault is quoted up to the next space. "/X /S" therefore reports "/X", and the
    // quoted "/Q=a b" reports only its opening quote and "/Q=a".
    const struct
    {
        int line;
        std::string text;
        // kProblemQuotedDirectory also stands for a misplaced quote behind /P=, despite its name.
        // Text directly behind a closing quote is kProblemUnknownText instead.
        CommandProblem problem;
        // Only the middle of the message; the check below adds the fixed opening and the usage
        // around it.
        std::string says;
    } cases[] = {
        { __LINE__, "/s", kProblemFirstSwitch, "\"/s\" is not the switch /S, which must come first" },
        { __LINE__, "/X /S", kProblemFirstSwitch, "\"/X\" is not the switch /S, which must come first" },
        { __LINE__, "/Sfoo", kProblemFirstSwitch, "\"/Sfoo\" is not the switch /S, which must come first" },
        { __LINE__, "/S /Q", kProblemUnknownText, "\"/Q\" is not /P=<password> or /D=<directory> in its place" },
        { __LINE__, "/S  setup.ini", kProblemUnknownText,
          "\"setup.ini\" is not /P=<password> or /D=<directory> in its place" },
        { __LINE__, "/S /P=secret /D=", kProblemEmptyDirectory, "/D= gives no directory" },
        { __LINE__, "/S /D=" + dir129, kProblemLongDirectory,
          "the directory behind /D= is longer than 128 characters" },
        { __LINE__, "/S \"/D=C:\\a b", kProblemQuotedDirectory, "a double quote out of place (a quoted value ends with its closing quote)" },
        { __LINE__, "/S /D=\"C:\\a b\" x", kProblemUnknownText, "\"x\" is not /P=<password> or /D=<directory> in its place" },
        { __LINE__, "/S /D=C:\\a\"b", kProblemQuotedDirectory, "a double quote out of place (a quoted value ends with its closing quote)" },
        { __LINE__, "/S \"/P=secret", kProblemQuotedDirectory, "a double quote out of place (a quoted value ends with its closing quote)" },
        { __LINE__, "/S /P=\"secret\"x /D=C:\\x", kProblemUnknownText, "\"x\" is not /P=<password> or /D=<directory> in its place" },
        { __LINE__, "/S \"/Q=a b\"", kProblemUnknownText,
          "\"\"/Q=a\" is not /P=<password> or /D=<directory> in its place" },
        { __LINE__, "/S \"/D=\"", kProblemEmptyDirectory, "/D= gives no directory" },
    };
    for (const auto& c : cases) {
        // Adds the row and its command line to any failure in this pass, including the checks on
        // the message.
        SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
        const InstallCommand command = ParseCommandLine(c.text.c_str());
        // An assertion, because a line that was not refused has no problem to describe. It ends
        // the whole test, so later rows do not run after such a failure.
        ASSERT_EQ(kCommandBad, command.kind);
        EXPECT_EQ(c.problem, command.problem);
        // Holds each message of this table in full, so the exact comparison below never meets a
        // cut text.
        char line[320];
        DescribeCommandProblem(command, line, sizeof line);
        EXPECT_EQ("Bad command line: " + c.says + ". Usage: setup.exe [/S [/P=<password>] [/D=<directory>]]\r\n",
                  std::string(line));
        // Matters for the rows with /P=secret: the message may name the switch or the stray text
        // behind the password, such as "x", but not the password.
        EXPECT_EQ(std::string::npos, std::string(line).find("secret"));
    }
    // Cut to a small buffer, the line still ends with its line end.
    const InstallCommand command = ParseCommandLine("/X");
    // 24 bytes hold 23 characters and the terminating zero. The line end takes positions 21 and
    // 22, which leaves 21 characters for the message itself.
    char small[24];
    DescribeCommandProblem(command, small, sizeof small);
    EXPECT_EQ(23u, strlen(small));
    EXPECT_EQ("\r\n", std::string(small + 21));
    // An accepted line carries no problem, so the field can be read without looking at the kind
    // first.
    EXPECT_EQ(kProblemNone, ParseCommandLine("/S /D=C:\\x").problem);
}

// /? shows this text; its first line is the usage a refusal names.
TEST(StubCommandLine, UsageNamesEverySwitchAndExitCode)
{
    const std::string usage = kCommandUsageText;
    // Position 0 means that the text begins with this line, not merely that it contains it.
    EXPECT_EQ(0u, usage.find("Usage: setup.exe [/S [/P=<password>] [/D=<directory>]]\r\n"));
    // The space in "/D= " matters: the first line has "/D=<directory>", so only a separate entry
    // for the switch can match.
    for (const char* text : {"/S ", "/D= ", "double quotes", "0 installed", "2 wrong password", "5 unusable destination"})
        EXPECT_NE(std::string::npos, usage.find(text)) << text;
    EXPECT_EQ("\r\n", usage.substr(usage.size() - 2));
}

}  // namespace

namespace {

// Same convention as Password and Directory: null for no /LOG=, otherwise pointer and length.
std::string LogPath(const InstallCommand& c)
{
    return c.logPath != nullptr ? std::string(c.logPath, (size_t)c.logPathLength) : kNone;
}

// The switches between /S and /P=, or alone for the wizard: flag words in any
// order, and /LOG= with its file.
TEST(StubCommandLine, Switches)
{
    // 3 + 256 characters make 259, the longest log path accepted; the row that adds an "x" is
    // refused.
    const std::string log259 = "C:\\" + std::string(256, 'l');
    // An unquoted /LOG= value ends before the next " /", so it may hold spaces but not that pair;
    // in quotes it may, as in "C:\a /b.txt". Of two /LOG= switches the last one counts. Once /P=
    // or /D= has begun, a later /PROGRESS is part of its value, so "/S /D=C:\x /PROGRESS" is
    // accepted with the directory "C:\x /PROGRESS".
    const struct
    {
        int line;
        std::string text;
        CommandKind kind;
        // One bit for each flag word, combined with |. The order of the words does not matter, and
        // /PROGRESS given twice sets the same bit as once.
        unsigned flags;
        std::string log;          // kNone: no /LOG=
        std::string password;     // kNone: no /P=
        std::string directory;    // kNone: no /D=
    } cases[] = {
        { __LINE__, "/S /PROGRESS", kCommandUnattended, kSwitchProgress, kNone, kNone, kNone },
        { __LINE__, "/S /ALLOWDOWNGRADE /PROGRESS  /CLOSEAPPLICATIONS", kCommandUnattended,
          kSwitchAllowDowngrade | kSwitchProgress | kSwitchCloseApplications, kNone, kNone, kNone },
        { __LINE__, "/S /ALLUSERS /D=C:\\x", kCommandUnattended, kSwitchAllUsers, kNone, kNone, "C:\\x" },
        { __LINE__, "/S /CURRENTUSER /P=pw /D=C:\\x", kCommandUnattended, kSwitchCurrentUser, kNone, "pw", "C:\\x" },
        { __LINE__, "/S /PROGRESS /PROGRESS", kCommandUnattended, kSwitchProgress, kNone, kNone, kNone },
        // /LOG=: unquoted up to the next " /", trailing spaces dropped; or quoted.
        { __LINE__, "/S /LOG=C:\\setup.txt", kCommandUnattended, 0, "C:\\setup.txt", kNone, kNone },
        { __LINE__, "/S /LOG=C:\\a b\\setup.txt /PROGRESS", kCommandUnattended, kSwitchProgress, "C:\\a b\\setup.txt", kNone, kNone },
        { __LINE__, "/S /LOG=C:\\x.txt  /P=pw /D=C:\\y", kCommandUnattended, 0, "C:\\x.txt", "pw", "C:\\y" },
        { __LINE__, "/S /LOG=C:\\x.txt \"/D=C:\\a b\"", kCommandUnattended, 0, "C:\\x.txt", kNone, "C:\\a b" },
        { __LINE__, "/S \"/LOG=C:\\a b.txt\" /PROGRESS", kCommandUnattended, kSwitchProgress, "C:\\a b.txt", kNone, kNone },
        { __LINE__, "/S /LOG=\"C:\\a /b.txt\"", kCommandUnattended, 0, "C:\\a /b.txt", kNone, kNone },
        { __LINE__, "/S /LOG=C:\\1.txt /LOG=C:\\2.txt", kCommandUnattended, 0, "C:\\2.txt", kNone, kNone },
        { __LINE__, "/S /LOG=" + log259, kCommandUnattended, 0, log259, kNone, kNone },
        // Behind /P= the rest is the password's, as always.
        { __LINE__, "/S /P=pw /PROGRESS", kCommandUnattended, 0, kNone, "pw /PROGRESS", kNone },
        // Without /S: the wizard, with the switches.
        { __LINE__, "/PROGRESS", kCommandWizard, kSwitchProgress, kNone, kNone, kNone },
        { __LINE__, " /LOG=C:\\w.txt /ALLUSERS ", kCommandWizard, kSwitchAllUsers, "C:\\w.txt", kNone, kNone },
        // Refused.
        { __LINE__, "/S /progress", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /PROGRESSX", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /D=C:\\x /PROGRESS", kCommandUnattended, 0, kNone, kNone, "C:\\x /PROGRESS" },
        { __LINE__, "/S /LOG=", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /LOG=  /PROGRESS", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /LOG=\"\"", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /LOG=\"C:\\x", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /LOG=C:\\x\"y", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /LOG=\"C:\\x\"y", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /LOG=" + log259 + "x", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /log=C:\\x", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/PROGRESS /S", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/PROGRESS /D=C:\\x", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/PROGRESS /?", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/S /PROGRESS /?", kCommandBad, 0, kNone, kNone, kNone },
        { __LINE__, "/PROGRESS setup", kCommandBad, 0, kNone, kNone, kNone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
        const InstallCommand got = ParseCommandLine(c.text.c_str());
        EXPECT_EQ(c.kind, got.kind);
        // Refused rows stop here, so their remaining columns are only fillers. Wizard rows go on,
        // which also checks that they carry no password and no directory.
        if (c.kind == kCommandBad)
            continue;
        EXPECT_EQ(c.flags, got.flags);
        EXPECT_EQ(c.log, LogPath(got));
        EXPECT_EQ(c.password, Password(got));
        EXPECT_EQ(c.directory, Directory(got));
    }
    // The old forms carry no switches.
    EXPECT_EQ(0u, ParseCommandLine("/S /P=x /D=C:\\y").flags);
    EXPECT_EQ(nullptr, ParseCommandLine("/S /P=x /D=C:\\y").logPath);
    // Room for the longest path accepted and its terminating zero.
    char buffer[kCommandLogLimit + 1];
    // The path comes back as zero-terminated text without its quotes, although /D= follows it on
    // the line.
    EXPECT_STREQ("C:\\a b.txt", CommandLogPath(ParseCommandLine("/S /LOG=\"C:\\a b.txt\" /D=C:\\x"), buffer));
    // Without /LOG= the answer is null and not an empty text, so a caller can tell that no log was
    // asked for.
    EXPECT_EQ(nullptr, CommandLogPath(ParseCommandLine("/S"), buffer));
}

TEST(StubCommandLine, SwitchRefusalsSayWhatIsWrong)
{
    // The long path has 3 + 257 = 260 characters, one over the limit. The last row is the
    // counterpart to the refusals: a lone /ALLUSERS is a valid wizard line, while /PROGRESS
    // followed by /P= is not, because /P= needs /S first.
    const struct
    {
        int line;
        std::string text;
        CommandProblem problem;
        std::string says;
    } cases[] = {
        { __LINE__, "/S /LOG=", kProblemEmptyLog, "/LOG= gives no file" },
        { __LINE__, "/S /LOG=C:\\" + std::string(257, 'l'), kProblemLongLog,
          "the file behind /LOG= is longer than 259 characters" },
        { __LINE__, "/S /LOG=\"C:\\x", kProblemQuotedDirectory,
          "a double quote out of place (a quoted value ends with its closing quote)" },
        { __LINE__, "/S /LOG=\"C:\\x\"y", kProblemUnknownText,
          "\"y\" is not /P=<password> or /D=<directory> in its place" },
        { __LINE__, "/PROGRESS /P=secret", kProblemWizardText,
          "\"/P=secret\" is not a switch the wizard takes (/P= and /D= need /S first)" },
        { __LINE__, "/ALLUSERS", kProblemNone, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
        const InstallCommand command = ParseCommandLine(c.text.c_str());
        // Rows without a problem expect the wizard and have no message to compare.
        if (c.problem == kProblemNone) {
            EXPECT_EQ(kCommandWizard, command.kind);
            continue;
        }
        ASSERT_EQ(kCommandBad, command.kind);
        EXPECT_EQ(c.problem, command.problem);
        char line[320];
        DescribeCommandProblem(command, line, sizeof line);
        // The usage in a refusal stays the short form with /S, /P= and /D=, even when the fault
        // lies in another switch.
        EXPECT_EQ("Bad command line: " + c.says + ". Usage: setup.exe [/S [/P=<password>] [/D=<directory>]]\r\n",
                  std::string(line));
    }
    const std::string usage = kCommandUsageText;
    // These switches are missing from the short usage line, so they must be explained further down
    // in the full text. The two exit codes are looked up together with the words behind them,
    // because a bare number could match elsewhere.
    for (const char* text : {"/PROGRESS", "/CLOSEAPPLICATIONS", "/ALLUSERS", "/CURRENTUSER", "/ALLOWDOWNGRADE",
                             "/LOG=<file>", "10 cancelled", "12 newer version"})
        EXPECT_NE(std::string::npos, usage.find(text)) << text;
}

}  // namespace
