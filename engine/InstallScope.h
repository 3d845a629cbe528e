// CInstallScope: where an installation registers itself and what it leaves
// where: the root and path of the Uninstall keys, the place of the
// uninstaller, the install log's name, the uninstall commands (formatted by
// the installer, read back by the installer and by zaprem) and the Programs
// folder. Every such name is made here and nowhere else. Three kinds: the
// machine as a package without a declared scope has it, the machine for
// every user, and the installing user alone.
#pragma once

#include <string.h>

#include "platform/Platform.h"

class CInstallScope
{
public:
    // Reads the Programs folder into buffer (size bytes); 0 when there is none.
    typedef int (*FolderReader)(char* buffer, int size);

    enum Kind
    {
        kMachine,       // as the record alone describes it
        kAllUsers,      // the machine, with every user's shortcuts
        kUser           // the installing user alone
    };

    // The Uninstall keys below HKEY_LOCAL_MACHINE, the uninstaller in the
    // Windows directory, the log in the destination, shortcuts in the
    // installing user's Programs folder (its "Programs" shell folder).
    static CInstallScope Machine();
    // As Machine, with shortcuts in every user's Programs folder; the
    // Uninstall key says so (kScopeValueName), so that removal looks there.
    static CInstallScope AllUsers();
    // The Uninstall keys below HKEY_CURRENT_USER, the uninstaller in the
    // destination beside the log, shortcuts in the user's Programs folder.
    static CInstallScope User();
    static CInstallScope OfKind(Kind kind);

    Kind GetKind() const { return m_kind; }
    // Below HKEY_LOCAL_MACHINE: the installation and its removal need
    // administrator rights, and the log is protected from other users.
    int IsMachineWide() const { return m_root == PlatRoot::Machine; }
    // The Uninstall key's value that names an installation for every user,
    // and its text for it ("InstallScope", "machine"; "user" for User).
    // The two texts also name the scopes in the diagnostic log.
    static const char kScopeValueName[];
    static const char kMachineScopeText[];
    static const char kUserScopeText[];
    const char* ScopeValue() const;
    // The directory the uninstaller is written to and run from.
    const char* UninstallerDirectory(const char* windowsDir, const char* destination) const
    {
        return m_kind == kUser ? destination : windowsDir;
    }

// The Uninstall keys
    PlatRoot Root() const { return m_root; }
    // The key every product's key lies below.
    const char* UninstallKey() const { return m_uninstallKey; }
    // "<UninstallKey>\<product>" into key (size bytes); 0 when it does not fit.
    int FormatProductKey(const char* product, char* key, int size) const
    {
        return JoinPath(m_uninstallKey, product, key, size);
    }

// The uninstaller and the install log. Each formats into a buffer of size
// bytes and returns 0 when the result does not fit.
    // The uninstaller's file name, "ZAPREM.EXE".
    const char* UninstallerFile() const { return kUninstallerFile; }
    // Where the uninstaller is written: "<windowsDir>\ZAPREM.EXE".
    int FormatUninstallerPath(const char* windowsDir, char* path, int size) const
    {
        return JoinPath(windowsDir, kUninstallerFile, path, size);
    }
    // The uninstaller as the Uninstall entry names it (its icon, its
    // commands): "<windowsDir>\zaprem.exe". The file system ignores the case.
    int FormatUninstallerName(const char* windowsDir, char* path, int size) const
    {
        return JoinPath(windowsDir, kUninstallerName, path, size);
    }
    // "<directory>\install.log".
    int FormatLogPath(const char* directory, char* path, int size) const
    {
        return JoinPath(directory, kLogName, path, size);
    }

// The uninstall commands
    // "<windowsDir>\zaprem.exe <directory>\install.log", and for the quiet
    // removal "<windowsDir>\zaprem.exe /S <directory>\install.log". Not
    // quoted: zaprem takes its whole command line (behind "/S ") as the log's
    // path.
    int FormatUninstallCommand(const char* windowsDir, const char* directory, int quiet, char* command,
                               int size) const;
    // The format of that command, for VekFormat with the Windows directory
    // and the directory.
    const char* UninstallCommandFormat(int quiet) const;
    // The Uninstall entry's value that holds that command: "UninstallString",
    // or "QuietUninstallString" for the quiet one.
    const char* UninstallCommandValue(int quiet) const
    {
        return quiet ? kQuietCommandValue : kQuietCommandValue + kQuietPrefixLength;
    }
    // 1 when command runs zaprem.exe on logPath: the text behind some
    // "zaprem.exe " (ASCII case ignored; the log's own path may hold it too)
    // and, for the quiet command, "/S " (exactly) equals logPath, ASCII case
    // ignored.
    int CommandNamesLog(const char* command, int quiet, const char* logPath) const;
    // The log the first "zaprem.exe " of command names (behind "/S " when
    // quiet), when it is "<directory>\install.log" (the name's case ignored)
    // with a directory that fits size bytes: returns the log's path, within
    // command, and puts the directory into directory. Null otherwise.
    const char* ParseUninstallCommand(const char* command, int quiet, char* directory, int size) const;
    // zaprem's own command line: the log's path behind "/S " when it asks for
    // the quiet removal, null when it does not.
    const char* QuietLogPath(const char* commandLine) const
    {
        return strncmp(commandLine, kQuietSwitch, kQuietSwitchLength) == 0 ? commandLine + kQuietSwitchLength : nullptr;
    }

// Program objects
    int GetProgramsFolder(char* buffer, int size) const { return m_readProgramsFolder(buffer, size); }
    FolderReader ProgramsFolder() const { return m_readProgramsFolder; }

private:
    CInstallScope(Kind kind, PlatRoot root, const char* uninstallKey, FolderReader readProgramsFolder);

    // The uninstaller is written under the first name; the Uninstall entry
    // names it by the second.
    static const char kUninstallerFile[];     // "ZAPREM.EXE"
    static const char kUninstallerName[];     // "zaprem.exe"
    static const char kLogName[];             // "install.log"
    static const char kQuietSwitch[];         // "/S "
    // The plain command's value is named by the quiet one's name behind "Quiet".
    static const char kQuietCommandValue[];   // "QuietUninstallString"
    static const int kQuietPrefixLength = 5;
    static const int kQuietSwitchLength = 3;
    // "<a>\<b>" into text (size bytes); 0 when it does not fit.
    static int JoinPath(const char* a, const char* b, char* text, int size);
    // The log path of an uninstall command whose program's name begins at
    // `at`: behind "zaprem.exe " (ASCII case ignored) and, when quiet, "/S ".
    // Null when the text there is not so.
    static const char* LogBehind(const char* at, int quiet);

    Kind m_kind;
    PlatRoot m_root;
    const char* m_uninstallKey;
    FolderReader m_readProgramsFolder;
};
