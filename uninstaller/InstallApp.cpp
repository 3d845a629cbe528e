#include "uninstaller/InstallApp.h"

#include "engine/InstallLog.h"
#include "engine/Platform.h"
#include "engine/win32/ProgressDlg.h"
#include "uninstaller/RemovalStep.h"
#include "uninstaller/resource.h"

// The one application object; the framework's entry point finds it.
CInstallApp theApp;

// The uninstaller's progress template and its controls.
const CProgressDlgIds g_progressDlgIds = {
    IDD_PROGRESS, IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_FRAME, IDC_PROGRESS_PERCENT
};

namespace {

const char kConfirmText[] = "Are you sure you want to remove this application and all its components?";
const char kDoneText[] = "Uninstall successfull!";
const char kDoneCaption[] = "Ondrix";
const char kNoProgressText[] = "The progress window could not be created. Nothing was removed.";
const char kUnreadableLogText[] = "The install log could not be read: ";
const char kNothingRemovedText[] = ". Nothing was removed.";

// Pause after every line, whatever it did.
const int kLinePauseMs = 50;

// A run that stops before the first line tells the user so.
void TellNothingRemoved(const char* text, const char* caption)
{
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
    const char* logPath = m_commandLine != nullptr ? m_commandLine : "";

    char caption[kLogLineSize];
    ReadLogCaption(logPath, caption, sizeof caption);

    if (::MessageBoxA(nullptr, kConfirmText, caption, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;

    CProgressDlg* progress = new CProgressDlg(nullptr);
    if (progress == nullptr) {
        TellNothingRemoved(kNoProgressText, caption);
        return;
    }
    if (progress->Create(IDD_PROGRESS, nullptr) != 1) {
        delete progress;
        TellNothingRemoved(kNoProgressText, caption);
        return;
    }
    progress->ShowWindow(SW_SHOW);

    CStringArray lines;
    if (!ReadLogLines(logPath, lines)) {
        progress->ShowWindow(SW_HIDE);
        CString text(kUnreadableLogText);
        text += logPath;
        text += kNothingRemovedText;
        TellNothingRemoved(text, caption);
        delete progress;
        return;
    }

    // The log goes before anything is undone, so that a second start finds
    // nothing to repeat, whatever the lines below do.
    PlatDeleteFile(logPath);

    CWnd* firstLine = progress->GetDlgItem(IDC_PROGRESS_LINE1);
    CWnd* secondLine = progress->GetDlgItem(IDC_PROGRESS_LINE2);
    const int count = lines.GetSize();
    if (count > 0)
        ShowStep(progress, 0, count);
    RemovalStep step;
    for (int i = 0; i < count; ++i) {
        ShowStep(progress, i, count);
        ShowStep(progress, i + 1, count);
        PrepareRemovalStep(lines[i], PlatGetProgramsFolder, &step);
        SetLineText(firstLine, step.label);
        SetLineText(secondLine, step.operand);
        CarryOutRemovalStep(step);
        PlatSleep(kLinePauseMs);
    }

    progress->ShowWindow(SW_HIDE);
    ::MessageBoxA(nullptr, kDoneText, kDoneCaption, MB_ICONEXCLAMATION | MB_OK);
    // The program ends right after: the window goes with the process.
    delete progress;
}
