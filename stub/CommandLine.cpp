#include "stub/CommandLine.h"

#include <string.h>

#include "framework/Format.h"
#include "framework/PackedText.h"

namespace {

const char* SkipSpaces(const char* p)
{
    while (*p == ' ')
        p++;
    return p;
}

int StartsWith(const char* p, const char* prefix)
{
    return strncmp(p, prefix, strlen(prefix)) == 0;
}

InstallCommand Bad(CommandProblem problem, const char* at)
{
    InstallCommand command = {};
    command.kind = kCommandBad;
    command.problem = problem;
    command.at = at;
    return command;
}

// Characters of the word at p, up to a space or the end of the line, at
// most a few dozen of them.
int WordLength(const char* p)
{
    int n = 0;
    while (p[n] != 0 && p[n] != ' ' && n < 40)
        n++;
    return n;
}

// The value behind the switch at p ("/X=" or "\"/X="), or null when p holds
// another switch. *quoted tells whether the switch or the value opened a quote.
const char* ValueOf(const char* p, const char* name, int* quoted)
{
    const int outer = *p == '"';
    if (!StartsWith(p + outer, name))
        return nullptr;
    const char* value = p + outer + strlen(name);
    *quoted = outer || *value == '"';
    return outer || !*quoted ? value : value + 1;
}

// Where an unquoted password ends: at the first " /D=" or " \"/D=".
const char* PasswordEnd(const char* password)
{
    const char* end = strstr(password, " /D=");
    const char* quotedEnd = strstr(password, " \"/D=");
    if (end == nullptr || (quotedEnd != nullptr && quotedEnd < end))
        end = quotedEnd;
    return end != nullptr ? end : password + strlen(password);
}

// The flag switches, by their bit's place in CommandSwitch.
const char kCommandSwitches[] = "/PROGRESS\0/CLOSEAPPLICATIONS\0/ALLUSERS\0/CURRENTUSER\0/ALLOWDOWNGRADE\0";
const int kCommandSwitchCount = 5;

// Where an unquoted /LOG= file ends: at the next " /" or " \"/", or the end
// of the line.
const char* LogEnd(const char* value)
{
    const char* end = value;
    while (*end != 0 && !(end[0] == ' ' && (end[1] == '/' || (end[1] == '"' && end[2] == '/'))))
        end++;
    return end;
}

// Reads the switch at p into command: returns what follows it, p itself when
// p holds no switch, or null when the switch is bad (command says why).
const char* ReadSwitch(const char* p, InstallCommand& command)
{
    const int word = WordLength(p);
    for (int i = 0; i < kCommandSwitchCount; ++i) {
        const char* name = VekPackedText(kCommandSwitches, i);
        if ((int)strlen(name) == word && strncmp(p, name, (size_t)word) == 0) {
            command.flags |= 1u << i;
            return p + word;
        }
    }
    int quoted = 0;
    const char* value = ValueOf(p, "/LOG=", &quoted);
    if (value == nullptr)
        return p;
    const char* end = quoted ? strchr(value, '"') : LogEnd(value);
    const char* quote = strchr(value, '"');
    if (end == nullptr || (!quoted && quote != nullptr && quote < end)) {
        command = Bad(kProblemQuotedDirectory, p);
        return nullptr;
    }
    const char* next = end + quoted;
    if (quoted && *next != 0 && *next != ' ') {
        command = Bad(kProblemUnknownText, next);
        return nullptr;
    }
    // Windows drops a path's trailing spaces; so does the unquoted value.
    while (!quoted && end > value && end[-1] == ' ')
        end--;
    if (end == value || end - value > kCommandLogLimit) {
        command = Bad(end == value ? kProblemEmptyLog : kProblemLongLog, p);
        return nullptr;
    }
    command.logPath = value;
    command.logPathLength = (int)(end - value);
    return next;
}

// Reads the switches from p on: returns where they end, or null when one is
// bad (command then says why).
const char* ReadSwitches(const char* p, InstallCommand& command)
{
    for (;;) {
        const char* next = ReadSwitch(p, command);
        if (next == nullptr || next == p)
            return next;
        p = SkipSpaces(next);
    }
}

}  // namespace

const char kCommandUsageText[] =
    "Usage: setup.exe [/S [/P=<password>] [/D=<directory>]]\r\n"
    "Switches, after /S or alone for the wizard: /PROGRESS /CLOSEAPPLICATIONS /ALLUSERS /CURRENTUSER "
    "/ALLOWDOWNGRADE /LOG=<file>\r\n"
    "/S installs with no window (/PROGRESS: the progress window only). /D= takes the rest of the line; "
    "a value may stand in double quotes.\r\n"
    "Exit codes: 0 installed, 1 package damaged, 2 wrong password, 3 some items failed, "
    "4 bad command line, 5 unusable destination, 6 rolled back, 7 disk full, 8 files in use, "
    "9 restart required, 10 cancelled, 11 elevation refused, 12 newer version installed.\r\n";

InstallCommand ParseCommandLine(const char* line)
{
    InstallCommand command = {};
    const char* p = SkipSpaces(line != nullptr ? line : "");
    // Only switches are ours to read: any other text (a stray argument, a
    // quoted path) is passed over as the wizard always has.
    if (*p != '/') {
        command.kind = kCommandWizard;
        return command;
    }
    const char* first = p;
    const int quiet = StartsWith(p, "/S") && (p[2] == 0 || p[2] == ' ');
    if (quiet)
        p = SkipSpaces(p + 2);
    // "/?", alone or behind /S, and nothing else with it.
    if (StartsWith(p, "/?") && *SkipSpaces(p + 2) == 0) {
        command.kind = quiet ? kCommandUsageQuiet : kCommandUsage;
        return command;
    }
    // The switches; without /S they are all the line may hold.
    const char* switches = p;
    p = ReadSwitches(p, command);
    if (p == nullptr)
        return command;
    if (!quiet) {
        if (p == switches)
            return Bad(kProblemFirstSwitch, first);
        if (*p != 0)
            return Bad(kProblemWizardText, p);
        command.kind = kCommandWizard;
        return command;
    }

    // A quoted value ends at its closing quote; what follows that is read
    // as the rest of the line.
    int quoted = 0;
    if (const char* password = ValueOf(p, "/P=", &quoted)) {
        // Unquoted, the password may hold spaces; only the directory's switch
        // ends it before the line does.
        const char* end = quoted ? strchr(password, '"') : PasswordEnd(password);
        if (end == nullptr)
            return Bad(kProblemQuotedDirectory, p);
        command.password = password;
        command.passwordLength = (int)(end - password);
        p = SkipSpaces(end + quoted);
    }
    const char* at = p;
    if (const char* directory = ValueOf(p, "/D=", &quoted)) {
        const char* quote = strchr(directory, '"');
        if (quoted != (quote != nullptr))
            return Bad(kProblemQuotedDirectory, at);
        const size_t length = quoted ? (size_t)(quote - directory) : strlen(directory);
        if (length == 0)
            return Bad(kProblemEmptyDirectory, at);
        if (length > (size_t)kCommandDirectoryLimit)
            return Bad(kProblemLongDirectory, at);
        command.directory = directory;
        command.directoryLength = (int)length;
        p = directory + length + quoted;
    }
    if (*SkipSpaces(p) != 0)
        return Bad(kProblemUnknownText, SkipSpaces(p));
    command.kind = kCommandUnattended;
    return command;
}

namespace {

const char* CopyValue(const char* value, int length, char* buffer)
{
    if (value == nullptr)
        return nullptr;
    memcpy(buffer, value, (size_t)length);
    buffer[length] = 0;
    return buffer;
}

}  // namespace

const char* CommandDirectory(const InstallCommand& command, char* buffer)
{
    return CopyValue(command.directory, command.directoryLength, buffer);
}

const char* CommandLogPath(const InstallCommand& command, char* buffer)
{
    return CopyValue(command.logPath, command.logPathLength, buffer);
}

// The texts by CommandProblem, kProblemNone's (for any value that names no
// problem) first. Each is given the word at fault (its length and start), the
// long directory's the limit in its place; a text without them ignores them.
const char kProblemFormats[] =
    "it cannot be read\0"
    "\"%.*s\" is not the switch /S, which must come first\0"
    "\"%.*s\" is not /P=<password> or /D=<directory> in its place\0"
    "/D= gives no directory\0"
    "the directory behind /D= is longer than %d characters\0"
    "a double quote out of place (a quoted value ends with its closing quote)\0"
    "\"%.*s\" is not a switch the wizard takes (/P= and /D= need /S first)\0"
    "/LOG= gives no file\0"
    "the file behind /LOG= is longer than %d characters";

void DescribeCommandProblem(const InstallCommand& command, char* buffer, int size)
{
    const char* at = command.at != nullptr ? command.at : "";
    const int index = command.problem <= kProblemLongLog ? command.problem : kProblemNone;
    const char* format = VekPackedText(kProblemFormats, index);
    const int number = command.problem == kProblemLongDirectory ? kCommandDirectoryLimit
                     : command.problem == kProblemLongLog   ? kCommandLogLimit
                                                            : WordLength(at);
    char what[160];
    VekFormat(what, sizeof what, format, number, at);
    // The usage's first line, without its line end.
    if (VekFormat(buffer, size, "Bad command line: %s. %.54s\r\n", what, kCommandUsageText) < 0 && size >= 3) {
        buffer[size - 3] = '\r';
        buffer[size - 2] = '\n';
        buffer[size - 1] = 0;
    }
}
