#include "stub/InstallApp.h"

#include <string.h>

#include "engine/InstallSession.h"
#include "framework/Format.h"
#include "platform/Platform.h"
#include "stub/CommandLine.h"
#include "stub/FailureText.h"
#include "stub/StartupCheck.h"
#include "stub/Unattended.h"
#include "stub/WizardDlg.h"

#include <initializer_list>
#include <new>

// The one application object; the framework's entry point finds it.
CInstallApp theApp;

namespace {

// The installer's own path, where an attached package is looked for.
void FindExecutablePath(const char* exeName, CString& exePath)
{
    exePath = exeName;
    exePath += ".exe";
    // The start-up code keeps at most kShortTextLimit characters of the
    // module path; an installer in a deeper directory would not find itself
    // through them, so a name of that length is asked for again, whole.
    if (strlen(exeName ? exeName : "") >= static_cast<size_t>(kModulePathSize - 1)) {
        char modulePath[kPlatPathSize];
        const DWORD n = GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
        if (n > 0 && n < sizeof modulePath)
            exePath = modulePath;
    }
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
    // A bad command line is refused before the package is even opened.
    const InstallCommand command = ParseCommandLine(m_commandLine);
    if (command.kind == kCommandBad) {
        char line[320];
        DescribeCommandProblem(command, line, sizeof line);
        WriteStandardError(line);
        m_exitCode = kExitBadCommandLine;
        return;
    }
    if (command.kind == kCommandUsage || command.kind == kCommandUsageQuiet) {
        if (command.kind == kCommandUsage)
            ::MessageBoxA(nullptr, kCommandUsageText, kInstallCaption, MB_ICONINFORMATION | MB_OK);
        else
            WriteStandardError(kCommandUsageText);
        return;
    }

    // The stream then stands on the first file body; the wizard shows the
    // two texts read on the way. The package closes with the session.
    CString exePath;
    FindExecutablePath(m_exeName, exePath);
    CInstallSession session;
    session.Open(exePath);
    // What the start found of an interrupted run, and of a removal left half done.
    for (int found : {session.Recovered(), session.RemovalFinished() ? kRecoveredRemoval : 0}) {
        if (!found)
            continue;
        char line[kRowBufferSize + 80];
        FormatRecovery(session.m_record.m_product, found, line, sizeof line - 2);
        if (command.kind == kCommandUnattended) {
            strcat(line, "\r\n");
            WriteStandardError(line);
        } else {
            ::MessageBoxA(nullptr, line, kInstallCaption, MB_ICONINFORMATION | MB_OK);
        }
    }
    // The whole package is checked before any page or write: a damaged one
    // is refused as a damaged record is. The window only without /S.
    if (session.PackageIsSound() && !CheckPackageAtStart(session.m_record, command.kind != kCommandUnattended))
        session.RefusePackage();
    if (command.kind == kCommandUnattended) {
        m_exitCode = RunUnattended(session, command);
        return;
    }
    // A package that cannot be found or read whole gets one message and no
    // wizard: nothing has been written anywhere yet.
    if (!session.PackageIsSound()) {
        ::MessageBoxA(nullptr,
                      "The installation package is damaged or incomplete. "
                      "Please obtain a new copy of it.",
                      kInstallCaption, MB_ICONERROR | MB_OK);
        return;
    }
    // An earlier installation's record that its check value refuses is not
    // used: the user hears so before the first page.
    const CString& refused = session.m_engine.m_refusedLog;
    if (!refused.IsEmpty()) {
        char text[kLogLineSize + sizeof kRefusedLogFormat];
        VekFormat(text, sizeof text, kRefusedLogFormat, static_cast<const char*>(refused));
        ::MessageBoxA(nullptr, text, kInstallCaption, MB_ICONWARNING | MB_OK);
    }
    CWizardDlg* wizard = new (std::nothrow) CWizardDlg(session, nullptr);
    if (wizard == nullptr)
        return;
    wizard->DoModal();
    delete wizard;
}
