#include "uninstaller/InstallApp.h"

#include <new>
#include <string.h>

#include "engine/DiagnosticLog.h"
#include "engine/InstallLog.h"
#include "engine/InstallScope.h"
#include "engine/LogSeal.h"
#include "engine/RemovalCommand.h"
#include "engine/RemovalRun.h"
#include "engine/RemovalStep.h"
#include "engine/ui/ProgressDlg.h"
#include "framework/Ascii.h"
#include "platform/Platform.h"
#include "uninstaller/RemovalText.h"
#include "uninstaller/resource.h"

// The one application object; the framework's entry point finds it.
CInstallApp theApp;

namespace {

// The uninstaller's progress template and its controls.
const CProgressDlgIds kProgressIds = {
    IDD_PROGRESS, IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_FRAME, IDC_PROGRESS_PERCENT
};

const char kConfirmText[] = "Are you sure you want to remove this application and all its components?";
const char kDoneText[] = "Uninstall successfull!";
const char kDoneCaption[] = "Ondrix";
// The closing message (for /S the line on standard error) of a removal that
// finished one an earlier start left half done.
const char kFinishedText[] = "An interrupted removal of this application has been finished.";
const char kFinishedLine[] = "An interrupted removal of this application has been finished.\r\n";

// The exit codes of an unattended removal.
const int kExitRemoved = 0;
const int kExitUnreadable = 1;
const int kExitLogChanged = 2;
const int kExitRestartNeeded = 9;   // removed; a restart deletes what was held
const int kExitBadCommandLine = 4;
const int kExitCancelled = 10;
const int kExitElevationRefused = 11;

const char kBadCommandLine[] =
    "Bad command line: /LOG= needs a file (in double quotes when it holds spaces) and the install log behind it. "
    "Usage: zaprem.exe [/S] [/LOG=<file>] <install log>\r\n";
const char kElevationRefusedText[] =
    "Removing this application needs administrator rights, and they were not given. Nothing was removed.";

// Pause after every line, whatever it did.
const int kLinePauseMs = 50;

// A run that stops before the first line tells the user so.
void TellNothingRemoved(RemovalFailure why, const char* logPath, const char* caption)
{
    CString text;
    FormatNotRemoved(why, logPath, text);
    ::MessageBoxA(nullptr, text, caption, MB_ICONERROR | MB_OK);
}

void ShowStep(CProgressDlg* progress, int position, int total)
{
    int shownPosition;
    int shownTotal;
    ProgressStep(position, total, &shownPosition, &shownTotal);
    progress->SetPosition(shownPosition, shownTotal);
}

void SetLineText(CWnd* line, const char* text)
{
    if (line != nullptr && text != nullptr)
        line->SetWindowTextA(text);
}

// Undoes the lines the run has not undone yet, in file order; progress (may
// be null) shows each step. What leads elsewhere through a link is left
// alone and named in leftAlone.
// A user's installation keeps its uninstaller beside the log, and the log
// names it: the running program cannot delete its own image, but it can
// move it into the temporary directory, so that the destination can go.
// 1 when it moved: the line's own deletion has nothing left to do.
int MoveOwnImageAside(const char* self, const char* target)
{
    char temp[kPlatPathSize], directory[kPlatPathSize];
    if (!VekEqualNoCase(self, target))
        return 0;
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory || !PlatMakeTempFile(directory, temp))
        return 0;
    if (PlatReplaceFile(self, temp))
        return 1;
    PlatDeleteFile(temp);
    return 0;
}

void UndoLines(const CInstallScope& scope, CRemovalRun& run, CProgressDlg* progress, int pauseMs,
               CStringArray& leftAlone)
{
    CWnd* firstLine = progress != nullptr ? progress->GetDlgItem(kProgressIds.firstLine) : nullptr;
    CWnd* secondLine = progress != nullptr ? progress->GetDlgItem(kProgressIds.secondLine) : nullptr;
    const int count = run.GetCount();
    if (count > 0 && progress != nullptr)
        ShowStep(progress, 0, count);
    // The program's own image, looked up once.
    char self[kPlatPathSize];
    const DWORD n = scope.IsMachineWide() ? 0 : GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self)
        self[0] = 0;
    RemovalStep step;
    for (int i = run.GetFirst(); i < count; ++i) {
        if (progress != nullptr) {
            ShowStep(progress, i, count);
            ShowStep(progress, i + 1, count);
        }
        PrepareRemovalStep(run.GetLine(i), scope.ProgramsFolder(), &step);
        SetLineText(firstLine, step.label);
        SetLineText(secondLine, step.operand);
        if (self[0] && step.action == RemovalAction::Delete && MoveOwnImageAside(self, step.target)) {
            CDiagnosticLog::Write("moved into the temporary directory, being the running uninstaller: %s", step.target);
            step.action = RemovalAction::None;     // counted, nothing left to delete
        }
        const int result = run.Undo(step);
        if (result == kRemovalLeftAlone)
            leftAlone.Add(step.target);
        if (result == kRemovalAtRestart)
            SetLineText(firstLine, kAtRestartLabel);
        if (pauseMs > 0)
            PlatSleep(pauseMs);
    }
}

// A log that its installation's check value refuses is not acted on; the
// user is told why, and the log stays for whoever looks into it.
int Refused(LogCheck check)
{
    return check == LogCheck::Changed || check == LogCheck::Unverifiable;
}

void TellRefused(LogCheck check, const char* logPath, const char* caption)
{
    TellNothingRemoved(check == LogCheck::Changed ? RemovalFailure::LogChanged : RemovalFailure::LogUnverifiable,
                       logPath, caption);
}

// A log that cannot be read: a message box with the caption, or, for the
// unattended removal (no caption), a line on standard error when the program
// was started with one (a windowed program usually was not: the line then
// goes nowhere).
void TellUnreadable(const char* logPath, const char* caption)
{
    if (caption != nullptr) {
        TellNothingRemoved(RemovalFailure::LogUnreadable, logPath, caption);
        return;
    }
    CString text;
    FormatNotRemoved(RemovalFailure::LogUnreadable, logPath, text);
    text += "\r\n";
    PlatWriteStandardError(text);
}

// One line on standard error per path, each behind prefix.
void WriteNamedLines(const char* prefix, const CStringArray& paths)
{
    for (int i = 0; i < paths.GetSize(); ++i) {
        CString line(prefix);
        line += paths[i];
        line += "\r\n";
        PlatWriteStandardError(line);
    }
}

// Below the closing message's text: a heading and one path a line.
void AppendNamed(CString& text, const char* heading, const CStringArray& paths)
{
    if (paths.GetSize() > 0)
        text += heading;
    for (int i = 0; i < paths.GetSize(); ++i) {
        text += "\n";
        text += paths[i];
    }
}

// "/S <log>": the same removal without a question, a window or a pause.
// Only a log that cannot be read, an interrupted removal finished and what
// was left alone are told of, on standard error.
int RemoveUnattended(const CInstallScope& scope, const char* logPath)
{
    CRemovalRun run(scope, logPath);
    LogCheck check;
    if (!run.Read(&check)) {
        TellUnreadable(logPath, nullptr);
        return kExitUnreadable;
    }
    if (Refused(check))
        return kExitLogChanged;
    CStringArray leftAlone;
    run.Begin();
    UndoLines(scope, run, nullptr, 0, leftAlone);
    run.Finish();
    if (run.Interrupted())
        PlatWriteStandardError(kFinishedLine);
    WriteNamedLines(kLeftAloneLine, leftAlone);
    WriteNamedLines(kKeptLine, run.GetKept());
    if (run.RestartNeeded()) {
        PlatWriteStandardError(kAtRestartText);
        PlatWriteStandardError("\r\n");
        return kExitRestartNeeded;
    }
    return kExitRemoved;
}

// The removal the user confirms, behind the progress window; the exit code.
int RemoveWithWindows(const CInstallScope& scope, const char* logPath)
{
    // Nobody is asked to confirm a removal that would be refused. (A log that
    // cannot be opened now is told of after the question, as before.)
    CRemovalRun run(scope, logPath);
    LogCheck check;
    const int readFirst = run.Read(&check);
    char caption[kLogLineSize];
    ReadLogCaption(logPath, caption, sizeof caption);
    if (readFirst && Refused(check)) {
        TellRefused(check, logPath, caption);
        return kExitLogChanged;
    }

    if (::MessageBoxA(nullptr, kConfirmText, caption, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return kExitCancelled;

    CProgressDlg* progress = new (std::nothrow) CProgressDlg(kProgressIds, nullptr);
    if (progress == nullptr || progress->Create(IDD_PROGRESS, nullptr) != 1) {
        delete progress;
        TellNothingRemoved(RemovalFailure::NoProgressWindow, logPath, caption);
        return kExitUnreadable;
    }
    progress->ShowWindow(SW_SHOW);

    // Read again, and checked again: the lines acted on are the bytes checked.
    const int read = run.Read(&check);
    if (!read || Refused(check)) {
        progress->ShowWindow(SW_HIDE);
        if (read) {
            TellRefused(check, logPath, caption);
        } else {
            TellUnreadable(logPath, caption);
        }
        delete progress;
        return read ? kExitLogChanged : kExitUnreadable;
    }

    // The record of the lines still to undo is kept until the last of them
    // (engine/RemovalRun.h), so that a removal stopped anywhere is finished by
    // starting it again.
    CStringArray leftAlone;
    run.Begin();
    UndoLines(scope, run, progress, kLinePauseMs, leftAlone);
    run.Finish();

    progress->ShowWindow(SW_HIDE);
    CString done(run.Interrupted() ? kFinishedText : kDoneText);
    AppendNamed(done, kLeftAloneText, leftAlone);
    AppendNamed(done, kKeptText, run.GetKept());
    if (run.RestartNeeded()) {
        done += "\n\n";
        done += kAtRestartText;
    }
    ::MessageBoxA(nullptr, done, kDoneCaption, MB_ICONEXCLAMATION | MB_OK);
    // The program ends right after: the window goes with the process.
    delete progress;
    return run.RestartNeeded() ? kExitRestartNeeded : kExitRemoved;
}

}  // namespace

CInstallApp::CInstallApp()
{
}

CInstallApp::~CInstallApp()
{
}

int CInstallApp::InitInstance()
{
    return 1;
}

void CInstallApp::Run()
{
    // The rest of the command line behind the switches is the log's path: a
    // path with spaces needs no quotes.
    const char* line = m_commandLine != nullptr ? m_commandLine : "";
    const char* quietLine = CInstallScope::Machine().QuietLogPath(line);
    const RemovalCommand command = ParseRemovalCommand(quietLine != nullptr ? quietLine : line);
    if (command.bad) {
        if (quietLine != nullptr)
            PlatWriteStandardError(kBadCommandLine);
        else
            ::MessageBoxA(nullptr, kBadCommandLine, kDoneCaption, MB_ICONERROR | MB_OK);
        m_exitCode = kExitBadCommandLine;
        return;
    }
    const char* logPath = command.installLog;
    // The key that names the log says whose installation it is; one of the
    // machine is removed with administrator rights, which the program asks
    // for by starting itself again on the same command line.
    const CInstallScope scope = FindLogScope(logPath);
    if (scope.IsMachineWide() && !PlatIsElevated()) {
        uint32_t code;
        if (PlatRunElevated(line, &code)) {
            m_exitCode = static_cast<int>(code);
        } else {
            if (quietLine != nullptr) {
                PlatWriteStandardError(kElevationRefusedText);
                PlatWriteStandardError("\r\n");
            } else {
                ::MessageBoxA(nullptr, kElevationRefusedText, kDoneCaption, MB_ICONERROR | MB_OK);
            }
            m_exitCode = kExitElevationRefused;
        }
        return;
    }

    // The diagnostic log, when asked for, from here to the exit code.
    char diagnostics[kRemovalLogLimit + 1];
    if (command.logPath != nullptr) {
        memcpy(diagnostics, command.logPath, (size_t)command.logPathLength);
        diagnostics[command.logPathLength] = 0;
        if (CDiagnosticLog::Open(diagnostics, "zaprem")) {
            CDiagnosticLog::Write("start (%s)", quietLine != nullptr ? "unattended" : "with windows");
            CDiagnosticLog::WriteCommandLine(line, nullptr, 0);
            char caption[kLogLineSize];
            ReadLogCaption(logPath, caption, sizeof caption);
            CDiagnosticLog::Write("product: %s, scope: %s", caption,
                                  scope.Root() == PlatRoot::User ? CInstallScope::kUserScopeText
                                                                  : CInstallScope::kMachineScopeText);
        }
    }

    if (quietLine != nullptr) {
        m_exitCode = RemoveUnattended(scope, logPath);
        CDiagnosticLog::WriteResult(m_exitCode, 1);
    } else {
        // The windowed removal tells its outcome in a message box and has
        // always exited with 0; the diagnostic log still names the outcome.
        CDiagnosticLog::WriteResult(RemoveWithWindows(scope, logPath), 1);
        CDiagnosticLog::Write("exit code 0: the user was told in a window");
    }
    CDiagnosticLog::Write("end");
    CDiagnosticLog::Close();
}

