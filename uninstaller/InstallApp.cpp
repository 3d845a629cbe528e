#include "uninstaller/InstallApp.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "engine/InstallLog.h"
#include "engine/InstallScope.h"
#include "engine/LogSeal.h"
#include "engine/RemovalStep.h"
#include "engine/ui/ProgressDlg.h"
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

// The exit codes of an unattended removal.
const int kExitRemoved = 0;
const int kExitUnreadable = 1;
const int kExitLogChanged = 2;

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

// Deletes the log and, beside it, the list of what an unattended installation
// could not install, which no log line names; without this its directory
// would stay behind.
void DeleteLogAndFailures(const char* logPath)
{
    PlatDeleteFile(logPath);
    int nameStart = 0;
    for (int i = 0; logPath[i] != 0; ++i) {
        if (logPath[i] == '\\' || logPath[i] == '/' || logPath[i] == ':')
            nameStart = i + 1;
    }
    CString path(logPath);
    CString failures;
    failures = path.Substring(0, nameStart);
    failures += kFailuresFileName;
    PlatDeleteFile(failures);
}

// Undoes the lines in file order; progress (may be null) shows each step.
// What leads elsewhere through a link is left alone and named in leftAlone.
void UndoLines(const CInstallScope& scope, CStringArray& lines, CProgressDlg* progress, int pauseMs,
               CStringArray& leftAlone)
{
    CWnd* firstLine = progress != nullptr ? progress->GetDlgItem(kProgressIds.firstLine) : nullptr;
    CWnd* secondLine = progress != nullptr ? progress->GetDlgItem(kProgressIds.secondLine) : nullptr;
    const int count = lines.GetSize();
    if (count > 0 && progress != nullptr)
        ShowStep(progress, 0, count);
    RemovalStep step;
    for (int i = 0; i < count; ++i) {
        if (progress != nullptr) {
            ShowStep(progress, i, count);
            ShowStep(progress, i + 1, count);
        }
        PrepareRemovalStep(lines[i], scope.ProgramsFolder(), &step);
        SetLineText(firstLine, step.label);
        SetLineText(secondLine, step.operand);
        if (CarryOutRemovalStep(step) == kRemovalLeftAlone)
            leftAlone.Add(step.target);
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
// was started with one (a windowed program usually was not: the runtime's
// stream then writes nothing).
void TellUnreadable(const char* logPath, const char* caption)
{
    if (caption != nullptr) {
        TellNothingRemoved(RemovalFailure::LogUnreadable, logPath, caption);
        return;
    }
    CString text;
    FormatNotRemoved(RemovalFailure::LogUnreadable, logPath, text);
    text += "\n";
    fputs(text, stderr);
}

// "/S <log>": the same removal without a question, a window or a pause.
// Only a log that cannot be read is told of, on standard error.
int RemoveUnattended(const CInstallScope& scope, const char* logPath)
{
    CStringArray lines;
    LogCheck check;
    if (!ReadCheckedLog(logPath, lines, &check)) {
        TellUnreadable(logPath, nullptr);
        return kExitUnreadable;
    }
    if (Refused(check))
        return kExitLogChanged;
    DeleteLogAndFailures(logPath);
    CStringArray leftAlone;
    UndoLines(scope, lines, nullptr, 0, leftAlone);
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    for (int i = 0; i < leftAlone.GetSize() && handle != nullptr && handle != INVALID_HANDLE_VALUE; ++i) {
        CString line(kLeftAloneLine);
        line += leftAlone[i];
        line += "\r\n";
        DWORD written = 0;
        ::WriteFile(handle, static_cast<const char*>(line), static_cast<DWORD>(line.GetLength()), &written, nullptr);
    }
    return kExitRemoved;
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
    // The whole command line is the log's path: a path with spaces needs no quotes.
    const CInstallScope scope = CInstallScope::Machine();
    const char* logPath = m_commandLine != nullptr ? m_commandLine : "";
    if (const char* quietLog = scope.QuietLogPath(logPath)) {
        m_exitCode = RemoveUnattended(scope, quietLog);
        return;
    }

    char caption[kLogLineSize];
    ReadLogCaption(logPath, caption, sizeof caption);

    // Nobody is asked to confirm a removal that would be refused. (A log that
    // cannot be opened now is told of after the question, as before.)
    CStringArray lines;
    LogCheck check;
    if (ReadCheckedLog(logPath, lines, &check) && Refused(check)) {
        TellRefused(check, logPath, caption);
        return;
    }
    lines.RemoveAll();

    if (::MessageBoxA(nullptr, kConfirmText, caption, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;

    CProgressDlg* progress = new (std::nothrow) CProgressDlg(kProgressIds, nullptr);
    if (progress == nullptr || progress->Create(IDD_PROGRESS, nullptr) != 1) {
        delete progress;
        TellNothingRemoved(RemovalFailure::NoProgressWindow, logPath, caption);
        return;
    }
    progress->ShowWindow(SW_SHOW);

    // Read again, and checked again: the lines acted on are the bytes checked.
    const int read = ReadCheckedLog(logPath, lines, &check);
    if (!read || Refused(check)) {
        progress->ShowWindow(SW_HIDE);
        if (read) {
            TellRefused(check, logPath, caption);
        } else {
            TellUnreadable(logPath, caption);
        }
        delete progress;
        return;
    }

    // The log goes before anything is undone, so that a second start finds
    // nothing to repeat, whatever the lines below do.
    DeleteLogAndFailures(logPath);
    CStringArray leftAlone;
    UndoLines(scope, lines, progress, kLinePauseMs, leftAlone);

    progress->ShowWindow(SW_HIDE);
    CString done(kDoneText);
    if (leftAlone.GetSize() > 0)
        done += kLeftAloneText;
    for (int i = 0; i < leftAlone.GetSize(); ++i) {
        done += "\n";
        done += leftAlone[i];
    }
    ::MessageBoxA(nullptr, done, kDoneCaption, MB_ICONEXCLAMATION | MB_OK);
    // The program ends right after: the window goes with the process.
    delete progress;
}
