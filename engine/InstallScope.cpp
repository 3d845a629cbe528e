#include "engine/InstallScope.h"

#include <string.h>

#include "framework/Ascii.h"
#include "framework/Format.h"
#include "package/Macro.h"

namespace {

const char kMachineUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kQuietSwitch[] = "/S ";

}  // namespace

const char CInstallScope::kUninstallerFile[] = "ZAPREM.EXE";
const char CInstallScope::kUninstallerName[] = "zaprem.exe";
const char CInstallScope::kLogName[] = "install.log";

CInstallScope::CInstallScope(PlatRoot root, const char* uninstallKey, FolderReader readProgramsFolder)
    : m_root(root), m_uninstallKey(uninstallKey), m_readProgramsFolder(readProgramsFolder)
{
}

CInstallScope CInstallScope::Machine()
{
    return CInstallScope(PlatRoot::Machine, kMachineUninstallKey, PlatGetProgramsFolder);
}

int CInstallScope::JoinPath(const char* a, const char* b, char* text, int size)
{
    return VekFormat(text, size, "%s\\%s", a, b) >= 0;
}

const char* CInstallScope::FindCommandLog(const char* command, int quiet, const char* from, const char** program)
{
    const size_t nameLength = strlen(kUninstallerName);
    const char* switches = quiet ? kQuietSwitch : "";
    const size_t switchesLength = strlen(switches);
    for (const char* at = from; *at != 0; ++at) {
        if (!StartsWithNoCase(at, kUninstallerName) || at[nameLength] != ' ')
            continue;
        const char* rest = at + nameLength + 1;
        if (strncmp(rest, switches, switchesLength) != 0)
            continue;
        *program = at;
        return rest + switchesLength;
    }
    return nullptr;
}

int CInstallScope::FormatUninstallCommand(const char* windowsDir, const char* directory, int quiet, char* command,
                                          int size) const
{
    return VekFormat(command, size, "%s\\%s %s%s\\%s", windowsDir, kUninstallerName, quiet ? kQuietSwitch : "",
                     directory, kLogName) >= 0;
}

int CInstallScope::CommandNamesLog(const char* command, int quiet, const char* logPath) const
{
    const char* program = command;
    for (const char* log = FindCommandLog(command, quiet, command, &program); log != nullptr;
         log = FindCommandLog(command, quiet, program + 1, &program)) {
        if (VekEqualNoCase(log, logPath))
            return 1;
    }
    return 0;
}

const char* CInstallScope::ParseUninstallCommand(const char* command, int quiet, char* directory, int size) const
{
    const char* program;
    const char* log = FindCommandLog(command, quiet, command, &program);
    if (log == nullptr)
        return nullptr;
    const size_t length = strlen(log);
    const size_t nameLength = strlen(kLogName);
    // "<directory>\install.log", the directory not empty.
    if (length <= nameLength + 1 || log[length - nameLength - 1] != '\\' ||
        !VekEqualNoCase(log + length - nameLength, kLogName))
        return nullptr;
    const size_t directoryLength = length - nameLength - 1;
    if (size <= 0 || directoryLength + 1 > static_cast<size_t>(size))
        return nullptr;
    memcpy(directory, log, directoryLength);
    directory[directoryLength] = 0;
    return log;
}

const char* CInstallScope::QuietLogPath(const char* commandLine) const
{
    const size_t length = sizeof kQuietSwitch - 1;
    return strncmp(commandLine, kQuietSwitch, length) == 0 ? commandLine + length : nullptr;
}
