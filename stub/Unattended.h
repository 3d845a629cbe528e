// The installer's unattended mode (setup.exe /S): the wizard's installation
// without a window. No page, progress window or message box is shown; the
// answers come from the command line (stub/CommandLine.h) and the outcome is
// the program's exit code. Standard error, when the program was given one,
// gets a line for every outcome but success.
#pragma once

#include "stub/CommandLine.h"

class CInstallEngine;
class CInstallSession;

// The unattended installer's exit codes.
enum UnattendedExit
{
    kExitInstalled = 0,         // everything was installed
    kExitPackageDamaged = 1,    // the package is missing or damaged: nothing was written
    kExitPasswordRefused = 2,   // the package asks for a password that /P= did not give
    kExitSomeFailed = 3,        // installed, but some items were not (see the failures file)
    kExitBadCommandLine = 4,    // nothing was read or written
    kExitBadDestination = 5,    // the destination cannot be used: nothing was written
    kExitRolledBack = 6,        // the run could not finish and was rolled back: nothing was changed
    kExitNoSpace = 7,           // not enough free space on the destination's volume: nothing was written
    kExitFilesInUse = 8,        // files it replaces are held by other programs: rolled back, nothing changed
    kExitRestartNeeded = 9,     // installed; files that were held are deleted at the next restart
    kExitCancelled = 10,        // cancelled by the user in the wizard: nothing changed (rolled back when it had begun)
    kExitElevationRefused = 11, // the machine's installation needs administrator rights, and they were refused
    kExitDowngrade = 12,        // a newer version is installed, and /ALLOWDOWNGRADE was not given (nothing written)
    kExitOtherScope = 13        // installed in the other scope already: nothing was written (remove it first)
};

// Installs the session's package as the wizard would with its defaults: the
// password from the command, the licence accepted, the destination from the
// command or else the one the session offers. No window is made, but for the
// progress window with /PROGRESS; an older version over a newer one is
// refused unless /ALLOWDOWNGRADE. Returns the exit code.
int RunUnattended(CInstallSession& session, const InstallCommand& command);

// The exit code of a run that was made (or refused by its space check):
// installed, some items failed, disk full or rolled back.
int RunExitCode(const CInstallEngine& engine);

// Writes text to the standard error handle the program was started with;
// nothing when it has none (a windowed program usually has not).
void WriteStandardError(const char* text);
// From here on standard error and the failures list take a line in
// Windows-1252 where it can be (NarrowLine): a Windows-1252 package's run.
void SetNarrowOutput(int narrow);
