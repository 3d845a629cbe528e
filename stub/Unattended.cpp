#include "stub/Unattended.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "engine/Destination.h"
#include "engine/InstallLog.h"
#include "framework/Format.h"
#include "platform/Platform.h"
#include "engine/InstallSession.h"
#include "stub/FailureText.h"
#include "stub/PageFlow.h"

namespace {

const char kDamagedText[] = "The installation package is damaged or incomplete.\r\n";
const char kPasswordText[] = "The package asks for a password, and /P= did not give the right one.\r\n";

// The password edit's text is read into kShortTextSize bytes, so the wizard
// checks at most kShortTextLimit characters; so does the unattended mode.

int PasswordAccepted(const InstallCommand& command, uint32_t passwordCheck)
{
    if (command.password == nullptr)
        return 0;
    char typed[kShortTextSize];
    const int length = command.passwordLength < kShortTextLimit ? command.passwordLength : kShortTextLimit;
    memcpy(typed, command.password, (size_t)length);
    typed[length] = 0;
    const int accepted = PasswordMatches(typed, passwordCheck);
    SecureZeroMemory(typed, sizeof typed);
    return accepted;
}

// What the wizard would have named in its closing warning goes, one item a
// line, to the failures file beside the log and to standard error. After a
// run without failures a list left by an earlier run is removed, so that the
// file never speaks of an installation that is not the last.
void ReportFailures(CInstallEngine& engine)
{
    CString path((const char*)engine.m_destDir);
    path += "\\";
    path += kFailuresFileName;
    const CInstallJournal& journal = engine.m_journal;
    const int count = journal.GetFailureCount();
    if (count == 0) {
        PlatDeleteFile(path);
        return;
    }
    FILE* file = PlatOpenFile(path, "wt");
    for (int i = 0; i < count; i++) {
        CString item;
        AppendFailure(item, journal.GetFailureKind(i), journal.GetFailurePath(i));
        if (file != nullptr) {
            fputs(static_cast<const char*>(item), file);
            fputc('\n', file);
        }
        CString line((const char*)item);
        line += "\r\n";
        WriteStandardError(line);
    }
    if (file == nullptr)
        return;
    fclose(file);
    // The uninstaller deletes this file with the log: it gets the log's
    // access rights.
    if (!PlatProtectFile(path)) {
        CString item;
        AppendFailure(item, InstallFailure::Unprotected, path);
        item += "\r\n";
        WriteStandardError(item);
    }
}

}  // namespace

void WriteStandardError(const char* text)
{
    HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(handle, text, (DWORD)strlen(text), &written, nullptr);
}

int RunUnattended(CInstallSession& session, const InstallCommand& command)
{
    if (!session.PackageIsSound()) {
        WriteStandardError(kDamagedText);
        return kExitPackageDamaged;
    }
    const CProjectRecord& record = session.m_record;
    CInstallEngine& engine = session.m_engine;
    // The wizard asks on its password page, which it shows unless the switch is 0.
    if (record.m_askPassword != 0 && !PasswordAccepted(command, record.m_passwordCheck)) {
        WriteStandardError(kPasswordText);
        return kExitPasswordRefused;
    }
    // The session read the two text bodies with the record: the stream stands
    // on the first file body.
    // Without /D= the destination is what the wizard's edit would have
    // shown and given back: the record's, read at most kRowLimit characters long.
    char given[kCommandDirectoryLimit + 1];
    const char* destination = command.directory != nullptr ? CommandDirectory(command, given)
                                                           : (const char*)engine.m_destDir;
    // The run follows at once, so the check may make the directory.
    const DestinationProblem problem = CheckDestination(destination, 1);
    if (problem != kDestinationUsable) {
        char line[kRowBufferSize + 160];
        VekFormat(line, sizeof line, "The destination directory \"%s\" cannot be used: %s.\r\n", destination,
                  DestinationProblemText(problem));
        WriteStandardError(line);
        return kExitBadDestination;
    }
    if (!engine.m_refusedLog.IsEmpty()) {
        char line[kLogLineSize + sizeof kRefusedLogFormat + 2];
        VekFormat(line, sizeof line - 2, kRefusedLogFormat, static_cast<const char*>(engine.m_refusedLog));
        strcat(line, "\r\n");
        WriteStandardError(line);
    }
    // Nobody to ask about files in use: held ones roll the run back unless
    // /CLOSEAPPLICATIONS lets their applications be closed.
    engine.m_closeApplications = (command.flags & kSwitchCloseApplications) != 0;
    // No window, and nobody to watch: no pauses.
    if (!engine.RunInstallation(destination, nullptr, 0)) {
        char line[kRowBufferSize + 300];
        FormatRollback(engine, line, sizeof line - 2);
        strcat(line, "\r\n");
        WriteStandardError(line);
        if (engine.m_runFailure == RunFailure::InUse)
            return kExitFilesInUse;
        return engine.m_runFailure == RunFailure::NoSpace ? kExitNoSpace : kExitRolledBack;
    }

    ReportFailures(engine);
    if (engine.m_journal.GetFailureCount() != 0)
        return kExitSomeFailed;
    if (!engine.m_restartNeeded)
        return kExitInstalled;
    WriteStandardError(kRestartNeededText);
    WriteStandardError("\r\n");
    return kExitRestartNeeded;
}
