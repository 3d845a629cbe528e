/*
 * Describes where an installation registers itself, and formats and reads back the texts that
 * follow from it. A scope comes from Machine, AllUsers or User, which pair a registry root with a
 * reader for the Programs folder; the Uninstall path is the same for all three. Uninstall commands
 * are made from two fixed formats, and LogBehind recognises their beginning again for both
 * CommandNamesLog and ParseUninstallCommand. A change to the formats therefore has to be matched
 * in LogBehind and in the name constants.
 */
#include "engine/InstallScope.h"

#include <string.h>

#include "framework/Ascii.h"
#include "framework/Format.h"
#include "package/Macro.h"

namespace {

const char kMachineUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The two uninstall commands, for the Windows directory and the destination;
// the names in them are kUninstallerName and kLogName, and the quiet one has
// kQuietSwitch before the log.
const char kCommandFormat[] = "%s\\zaprem.exe %s\\install.log";
const char kQuietCommandFormat[] = "%s\\zaprem.exe /S %s\\install.log";

}  // namespace

const char CInstallScope::kUninstallerFile[] = "ZAPREM.EXE";
const char CInstallScope::kUninstallerName[] = "zaprem.exe";
const char CInstallScope::kLogName[] = "install.log";
// The space belongs to the switch, so the log's path begins directly behind these three
// characters.
const char CInstallScope::kQuietSwitch[] = "/S ";
const char CInstallScope::kQuietCommandValue[] = "QuietUninstallString";

const char CInstallScope::kScopeValueName[] = "InstallScope";
const char CInstallScope::kMachineScopeText[] = "machine";
const char CInstallScope::kUserScopeText[] = "user";

// Only the pointer to uninstallKey is kept, so the text must outlive the scope; the factories pass
// a static array.
CInstallScope::CInstallScope(Kind kind, PlatRoot root, const char* uninstallKey, FolderReader readProgramsFolder)
    : m_kind(kind), m_root(root), m_uninstallKey(uninstallKey), m_readProgramsFolder(readProgramsFolder)
{
}

CInstallScope CInstallScope::Machine()
{
    return CInstallScope(kMachine, PlatRoot::Machine, kMachineUninstallKey, PlatGetProgramsFolder);
}

CInstallScope CInstallScope::AllUsers()
{
    return CInstallScope(kAllUsers, PlatRoot::Machine, kMachineUninstallKey, PlatGetCommonProgramsFolder);
}

// The same path below the user's root.
CInstallScope CInstallScope::User()
{
    return CInstallScope(kUser, PlatRoot::User, kMachineUninstallKey, PlatGetProgramsFolder);
}

CInstallScope CInstallScope::OfKind(Kind kind)
{
    return kind == kUser ? User() : kind == kAllUsers ? AllUsers() : Machine();
}

const char* CInstallScope::ScopeValue() const
{
    // Null for kMachine, although its root is the machine too: the text "machine" stands for
    // kAllUsers.
    return m_kind == kMachine ? nullptr : m_kind == kUser ? kUserScopeText : kMachineScopeText;
}

int CInstallScope::JoinPath(const char* a, const char* b, char* text, int size)
{
    return VekFormat(text, size, "%s\\%s", a, b) >= 0;
}

const char* CInstallScope::LogBehind(const char* at, int quiet)
{
    static_assert(sizeof kQuietSwitch - 1 == kQuietSwitchLength, "the switch's length");
    const size_t nameLength = strlen(kUninstallerName);
    // The name is compared first, so at[nameLength] is read only when the text reaches that far.
    if (!StartsWithNoCase(at, kUninstallerName) || at[nameLength] != ' ')
        return nullptr;
    const char* log = at + nameLength + 1;
    if (!quiet)
        return log;
    return strncmp(log, kQuietSwitch, kQuietSwitchLength) == 0 ? log + kQuietSwitchLength : nullptr;
}

const char* CInstallScope::UninstallCommandFormat(int quiet) const
{
    return quiet ? kQuietCommandFormat : kCommandFormat;
}

int CInstallScope::FormatUninstallCommand(const char* windowsDir, const char* directory, int quiet, char* command,
                                          int size) const
{
    return VekFormat(command, size, UninstallCommandFormat(quiet), windowsDir, directory) >= 0;
}

int CInstallScope::CommandNamesLog(const char* command, int quiet, const char* logPath) const
{
    // The log's own path may hold "zaprem.exe " too: every place counts.
    for (const char* at = command; *at != 0; ++at) {
        // In "C:\WINDOWS\zaprem.exe D:\App\install.log" the name matches at offset 11 and the log
        // begins at 22. The whole rest must equal logPath.
        const char* log = LogBehind(at, quiet);
        if (log != nullptr && VekEqualNoCase(log, logPath))
            return 1;
    }
    return 0;
}

const char* CInstallScope::ParseUninstallCommand(const char* command, int quiet, char* directory, int size) const
{
    const char* log = nullptr;
    // Stops at the first match. quiet must suit the command: a quiet one read as plain would give
    // a log beginning with "/S ".
    for (const char* at = command; *at != 0 && log == nullptr; ++at)
        log = LogBehind(at, quiet);
    if (log == nullptr)
        return nullptr;
    const size_t length = strlen(log);
    const size_t nameLength = strlen(kLogName);
    // "<directory>\install.log", the directory not empty.
    if (length <= nameLength + 1 || log[length - nameLength - 1] != '\\' ||
        !VekEqualNoCase(log + length - nameLength, kLogName))
        return nullptr;
    // For "D:\App\install.log" this is 18 - 11 - 1 = 6, the length of "D:\App". The length test
    // above keeps the subtraction from wrapping below zero.
    const size_t directoryLength = length - nameLength - 1;
    // The extra byte is for the final zero. size is tested before the cast, which would turn a
    // negative one into a huge number.
    if (size <= 0 || directoryLength + 1 > static_cast<size_t>(size))
        return nullptr;
    memcpy(directory, log, directoryLength);
    directory[directoryLength] = 0;
    return log;
}
