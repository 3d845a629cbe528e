#include "stub/InstallApp.h"

#include "stub/CommandLine.h"
#include "stub/StartupCheck.h"
#include "stub/Unattended.h"
#include "stub/WizardDlg.h"

// The one application object; the framework's entry point finds it.
CInstallApp theApp;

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
            ::MessageBoxA(nullptr, kCommandUsageText, "Install", MB_ICONINFORMATION | MB_OK);
        else
            WriteStandardError(kCommandUsageText);
        return;
    }

    CWizardDlg* wizard = new CWizardDlg(nullptr);
    if (wizard == nullptr) {
        if (command.kind == kCommandUnattended)
            m_exitCode = kExitPackageDamaged;
        return;
    }
    // The whole package is checked before any page or write: a damaged one
    // is refused as a damaged record is. The window only without /S.
    if (wizard->m_packageSound && !CheckPackageAtStart(wizard->m_engine, command.kind != kCommandUnattended))
        wizard->m_packageSound = 0;
    if (command.kind == kCommandUnattended) {
        m_exitCode = RunUnattended(*wizard, command);
        delete wizard;
        return;
    }
    // A package that cannot be found or read whole gets one message and no
    // wizard: nothing has been written anywhere yet.
    if (wizard->PackageIsSound())
        wizard->DoModal();
    else
        ::MessageBoxA(nullptr,
                      "The installation package is damaged or incomplete. "
                      "Please obtain a new copy of it.",
                      "Install", MB_ICONERROR | MB_OK);
    delete wizard;
}
