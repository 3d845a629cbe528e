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
    "Without /S the installation wizard opens.\r\n"
    "/S  install without any window\r\n"
    "/P=<password>  the package's password\r\n"
    "/D=<directory>  where to install: the rest of the line, spaces included, or in double quotes\r\n"
    "Exit codes: 0 installed, 1 package missing or damaged, 2 wrong password, "
    "3 some items not installed, 4 bad command line, 5 destination unusable.\r\n";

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
    if (StartsWith(p, "/?") && *SkipSpaces(p + 2) == 0) {
        command.kind = kCommandUsage;
        return command;
    }
    if (!StartsWith(p, "/S") || (p[2] != 0 && p[2] != ' '))
        return Bad(kProblemFirstSwitch, p);
    p = SkipSpaces(p + 2);
    if (StartsWith(p, "/?") && *SkipSpaces(p + 2) == 0) {
        command.kind = kCommandUsageQuiet;
        return command;
    }

    int quoted = 0;
    if (const char* password = ValueOf(p, "/P=", &quoted)) {
        const char* close = quoted ? strchr(password, '"') : nullptr;
        if (close != nullptr && (close[1] == 0 || close[1] == ' ')) {
            command.password = password;
            command.passwordLength = (int)(close - password);
            p = SkipSpaces(close + 1);
        } else if (*p == '"') {
            return Bad(kProblemOpenPassword, p);
        } else {
            // Not closed: the text as it stands, quotes and all. The password
            // may hold spaces; only the directory's switch ends it early.
            password = p + 3;
            const char* end = PasswordEnd(password);
            command.password = password;
            command.passwordLength = (int)(end - password);
            p = *end != 0 ? end + 1 : end;
        }
    }
    const char* at = p;
    if (const char* directory = ValueOf(p, "/D=", &quoted)) {
        size_t length = strlen(directory);
        const char* quote = strchr(directory, '"');
        if (quoted) {
            // The closing quote ends the line (spaces may follow it).
            if (quote == nullptr || *SkipSpaces(quote + 1) != 0)
                return Bad(kProblemQuotedDirectory, at);
            length = (size_t)(quote - directory);
        } else if (quote != nullptr) {
            return Bad(kProblemQuotedDirectory, at);
        }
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
        VekFormat(what, sizeof what, "the directory behind /D= holds a double quote, or its quotes do not close at the end of the line");
        break;
    case kProblemOpenPassword:
        VekFormat(what, sizeof what, "the quote before /P= does not close behind the password");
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
