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
    InstallCommand command = { kCommandBad, problem, at, nullptr, 0, nullptr };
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

}  // namespace

InstallCommand ParseCommandLine(const char* line)
{
    InstallCommand command = { kCommandBad, kProblemNone, nullptr, nullptr, 0, nullptr };
    const char* p = SkipSpaces(line != nullptr ? line : "");
    // Only switches are ours to read: any other text (a stray argument, a
    // quoted path) is passed over as the wizard always has.
    if (*p != '/') {
        command.kind = kCommandWizard;
        return command;
    }
    if (!StartsWith(p, "/S") || (p[2] != 0 && p[2] != ' '))
        return Bad(kProblemFirstSwitch, p);
    p = SkipSpaces(p + 2);

    if (StartsWith(p, "/P=")) {
        const char* password = p + 3;
        // The password may hold spaces; only " /D=" ends it before the line does.
        const char* end = strstr(password, " /D=");
        if (end == nullptr)
            end = password + strlen(password);
        command.password = password;
        command.passwordLength = (int)(end - password);
        p = *end != 0 ? end + 1 : end;
    }
    if (StartsWith(p, "/D=")) {
        const char* directory = p + 3;
        const size_t length = strlen(directory);
        if (length == 0)
            return Bad(kProblemEmptyDirectory, p);
        if (length > (size_t)kCommandDirectoryLimit)
            return Bad(kProblemLongDirectory, p);
        if (strchr(directory, '"') != nullptr)
            return Bad(kProblemQuotedDirectory, p);
        command.directory = directory;
        p = directory + length;
    }
    if (*SkipSpaces(p) != 0)
        return Bad(kProblemUnknownText, SkipSpaces(p));
    command.kind = kCommandUnattended;
    return command;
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
        VekFormat(what, sizeof what, "the directory behind /D= holds a double quote (give it unquoted)");
        break;
    default:
        VekFormat(what, sizeof what, "it cannot be read");
        break;
    }
    if (VekFormat(buffer, size, "Bad command line: %s. Usage: setup.exe [/S [/P=<password>] [/D=<directory>]]\r\n",
                  what) < 0 && size >= 3) {
        buffer[size - 3] = '\r';
        buffer[size - 2] = '\n';
        buffer[size - 1] = 0;
    }
}
