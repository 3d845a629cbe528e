#include "stub/CommandLine.h"

#include <string.h>

#include "framework/Format.h"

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
    InstallCommand command = { kCommandBad, problem, at, nullptr, 0, nullptr, 0 };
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
    const char* value = p + outer + 3;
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

}  // namespace

const char kCommandUsageText[] =
    "Usage: setup.exe [/S [/P=<password>] [/D=<directory>]]\r\n"
    "/S installs with no window. /D= takes the rest of the line; a value may stand in double quotes.\r\n"
    "Exit codes: 0 installed, 1 package damaged, 2 wrong password, 3 some items failed, "
    "4 bad command line, 5 unusable destination.\r\n";

InstallCommand ParseCommandLine(const char* line)
{
    InstallCommand command = { kCommandBad, kProblemNone, nullptr, nullptr, 0, nullptr, 0 };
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
    if (!quiet)
        return Bad(kProblemFirstSwitch, first);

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

const char* CommandDirectory(const InstallCommand& command, char* buffer)
{
    if (command.directory == nullptr)
        return nullptr;
    memcpy(buffer, command.directory, (size_t)command.directoryLength);
    buffer[command.directoryLength] = 0;
    return buffer;
}

void DescribeCommandProblem(const InstallCommand& command, char* buffer, int size)
{
    char what[160];
    const char* at = command.at != nullptr ? command.at : "";
    switch (command.problem) {
    case kProblemFirstSwitch:
        VekFormat(what, sizeof what, "\"%.*s\" is not the switch /S, which must come first", WordLength(at), at);
        break;
    case kProblemUnknownText:
        VekFormat(what, sizeof what, "\"%.*s\" is not /P=<password> or /D=<directory> in its place",
                  WordLength(at), at);
        break;
    case kProblemEmptyDirectory:
        VekFormat(what, sizeof what, "/D= gives no directory");
        break;
    case kProblemLongDirectory:
        VekFormat(what, sizeof what, "the directory behind /D= is longer than %d characters",
                  kCommandDirectoryLimit);
        break;
    case kProblemQuotedDirectory:
        VekFormat(what, sizeof what, "a double quote out of place (a quoted value ends with its closing quote)");
        break;
    default:
        VekFormat(what, sizeof what, "it cannot be read");
        break;
    }
    // The usage's first line, without its line end.
    if (VekFormat(buffer, size, "Bad command line: %s. %.54s\r\n", what, kCommandUsageText) < 0 && size >= 3) {
        buffer[size - 3] = '\r';
        buffer[size - 2] = '\n';
        buffer[size - 1] = 0;
    }
}
