#include "stub/Unattended.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "engine/DiagnosticLog.h"
#include "engine/Destination.h"
#include "engine/InstallLog.h"
#include "framework/Format.h"
#include "framework/TextCodec.h"
#include "platform/Platform.h"
#include "engine/InstallSession.h"
#include "stub/FailureText.h"
#include "stub/PageFlow.h"
#include "stub/ProgressWindow.h"

#include <new>

namespace {

// A Windows-1252 package's run says what it says in the bytes it always did.
int s_narrowOutput;

const char kDamagedText[] = "The installation package is damaged or incomplete.\r\n";
const char kPasswordText[] = "The package asks for a password, and /P= did not give the right one.\r\n";
const char kDowngradeText[] = "A newer version of the product is installed (%s); /ALLOWDOWNGRADE installs %s over it.\r\n";

// Pause after each file row with /PROGRESS, as the wizard's progress page
// pauses: the window is there to be watched.
const int kProgressPauseMs = 50;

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
            CString out(static_cast<const char*>(item));
            if (s_narrowOutput)
                NarrowLine(item, out.GetBuffer(0));
            fputs(static_cast<const char*>(out), file);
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

void SetNarrowOutput(int narrow)
{
    s_narrowOutput = narrow;
}

void WriteStandardError(const char* text)
{
    HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    CString out(text);
    if (s_narrowOutput)
        NarrowLine(text, out.GetBuffer(0));
    DWORD written = 0;
    ::WriteFile(handle, static_cast<const char*>(out), (DWORD)strlen(out), &written, nullptr);
}

int RunExitCode(const CInstallEngine& engine)
{
    if (engine.m_runFailure == RunFailure::InUse)
        return kExitFilesInUse;
    if (engine.m_runFailure != RunFailure::None)
        return engine.m_runFailure == RunFailure::NoSpace ? kExitNoSpace : kExitRolledBack;
    if (engine.m_journal.GetFailureCount() != 0)
        return kExitSomeFailed;
    return engine.m_restartNeeded ? kExitRestartNeeded : kExitInstalled;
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
    // Refused before the destination is even made.
    if (engine.IsDowngrade()) {
        CDiagnosticLog::Write("downgrade from %s to %s: %s", static_cast<const char*>(engine.m_earlierVersion),
                              static_cast<const char*>(record.m_version),
                              command.flags & kSwitchAllowDowngrade ? "allowed by /ALLOWDOWNGRADE" : "refused");
        if (!(command.flags & kSwitchAllowDowngrade)) {
            char line[2 * kRowBufferSize + sizeof kDowngradeText];
            VekFormat(line, sizeof line, kDowngradeText, static_cast<const char*>(engine.m_earlierVersion),
                      static_cast<const char*>(record.m_version));
            WriteStandardError(line);
            return kExitDowngrade;
        }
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
        CDiagnosticLog::Write("%.*s", (int)strlen(line) - 2, line);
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
    // No window, and nobody to watch: no pauses. /PROGRESS shows the
    // progress window alone (a window that cannot be made leaves the run
    // without one).
    CProgressDlg* dialog = nullptr;
    if (command.flags & kSwitchProgress) {
        dialog = new (std::nothrow) CProgressDlg(kProgressIds, nullptr);
        if (dialog != nullptr && dialog->Create(kProgressIds.templateId, nullptr) == 1) {
            dialog->ShowWindow(SW_SHOW);
            dialog->UpdateWindow();
        } else {
            delete dialog;
            dialog = nullptr;
        }
    }
    CProgressWindow window(dialog, 0);
    const int run = engine.RunInstallation(destination, dialog != nullptr ? &window : nullptr,
                                           dialog != nullptr ? kProgressPauseMs : 0);
    if (dialog != nullptr) {
        dialog->DestroyWindow();
        delete dialog;
    }
    if (!run) {
        char line[kRowBufferSize + 300];
        FormatRollback(engine, line, sizeof line - 2);
        strcat(line, "\r\n");
        WriteStandardError(line);
        return RunExitCode(engine);
    }

    ReportFailures(engine);
    CString kept;
    AppendKeptConfigs(kept, engine.m_keptConfigs, "\r\n");
    WriteStandardError(kept);
    if (engine.m_journal.GetFailureCount() == 0 && engine.m_restartNeeded) {
        WriteStandardError(kRestartNeededText);
        WriteStandardError("\r\n");
    }
    return RunExitCode(engine);
}
