#include "engine/InstallScope.h"

#include <string.h>

#include "framework/Ascii.h"
#include "framework/Format.h"
#include "package/Macro.h"

namespace {

const char kMachineUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The uninstaller is written under the first name; the Uninstall entry
// names it by the second.
const char kUninstallerFile[] = "ZAPREM.EXE";
const char kUninstallerName[] = "zaprem.exe";
const char kLogName[] = "install.log";
const char kQuietSwitch[] = "/S ";

int Fits(int formatted)
{
    return formatted >= 0;
}

// The log path behind the first "zaprem.exe " at or after from, and behind
// "/S " too when quiet; *program receives where that name begins. Null when
// there is none.
const char* FindCommandLog(const char* command, int quiet, const char* from, const char** program)
{
    const size_t nameLength = sizeof kUninstallerName - 1;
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

}  // namespace

CInstallScope::CInstallScope(PlatRoot root, const char* uninstallKey, FolderReader readProgramsFolder)
    : m_root(root), m_uninstallKey(uninstallKey), m_readProgramsFolder(readProgramsFolder)
{
}

CInstallScope CInstallScope::Machine()
{
    return CInstallScope(PlatRoot::Machine, kMachineUninstallKey, PlatGetProgramsFolder);
}

int CInstallScope::FormatProductKey(const char* product, char* key, int size) const
{
    return Fits(VekFormat(key, size, "%s\\%s", m_uninstallKey, product));
}

const char* CInstallScope::UninstallerFile() const
{
    return kUninstallerFile;
}

int CInstallScope::FormatUninstallerPath(const char* windowsDir, char* path, int size) const
{
    return Fits(VekFormat(path, size, "%s\\%s", windowsDir, kUninstallerFile));
}

int CInstallScope::FormatUninstallerName(const char* windowsDir, char* path, int size) const
{
    return Fits(VekFormat(path, size, "%s\\%s", windowsDir, kUninstallerName));
}

int CInstallScope::FormatLogPath(const char* directory, char* path, int size) const
{
    return Fits(VekFormat(path, size, "%s\\%s", directory, kLogName));
}

int CInstallScope::FormatUninstallCommand(const char* windowsDir, const char* directory, int quiet, char* command,
                                          int size) const
{
    return Fits(VekFormat(command, size, "%s\\%s %s%s\\%s", windowsDir, kUninstallerName, quiet ? kQuietSwitch : "",
                          directory, kLogName));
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
    const size_t nameLength = sizeof kLogName - 1;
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
