#include "stub/CommandLine.h"

#include <string.h>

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

}  // namespace

InstallCommand ParseCommandLine(const char* line)
{
    InstallCommand command = { kCommandBad, nullptr, 0, nullptr };
    const char* p = SkipSpaces(line != nullptr ? line : "");
    // Only switches are ours to read: any other text (a stray argument, a
    // quoted path) is passed over as the wizard always has.
    if (*p != '/') {
        command.kind = kCommandWizard;
        return command;
    }
    if (!StartsWith(p, "/S") || (p[2] != 0 && p[2] != ' '))
        return command;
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
        if (length == 0 || length > (size_t)kCommandDirectoryLimit || strchr(directory, '"') != nullptr)
            return command;
        command.directory = directory;
        p = directory + length;
    }
    if (*SkipSpaces(p) != 0)
        return command;
    command.kind = kCommandUnattended;
    return command;
}
