#include "stub/InstallApp.h"

#include <string.h>

#include "engine/InstallSession.h"
#include "engine/ScopeChoice.h"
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

const char kElevationRefusedText[] =
    "Installing for all users needs administrator rights, and they were not given. Nothing was installed.";
const char kSwitchRefusedText[] = "This package cannot be installed in the scope the command line asks for.";
const char kOtherScopeFormat[] =
    "%s is installed %s already. Remove that installation first to install it %s.";
const char kForAllUsers[] = "for all users";
const char kForYouAlone[] = "for you alone";

// Tells of a refusal on standard error (/S) or in a message box.
void Tell(const char* text, int quiet)
{
    if (quiet) {
        WriteStandardError(text);
        WriteStandardError("\r\n");
    } else {
        ::MessageBoxA(nullptr, text, kInstallCaption, MB_ICONERROR | MB_OK);
    }
}

// The scope the package goes into, before anything is written; with
// administrator rights for the machine (the program starts itself again
// with them when it has not). Returns -1 when this run goes on, else the
// exit code.
int EnterScope(CInstallSession& session, const char* commandLine, const InstallCommand& command)
{
    const int quiet = command.kind == kCommandUnattended;
    ScopeChoice choice;
    uint32_t code;
    const ScopeEntry entry = EnterInstallScope(session, commandLine, (command.flags & kSwitchAllUsers) != 0,
                                               (command.flags & kSwitchCurrentUser) != 0, &choice, &code);
    if (entry == ScopeEntry::Entered) {
        session.m_scopeChoosable = choice.choosable && !quiet;
        return -1;
    }
    if (entry == ScopeEntry::RanElevated)
        return static_cast<int>(code);
    if (entry == ScopeEntry::ElevationRefused) {
        Tell(kElevationRefusedText, quiet);
        return kExitElevationRefused;
    }
    if (choice.verdict == ScopeVerdict::SwitchRefused) {
        Tell(kSwitchRefusedText, quiet);
        return kExitBadCommandLine;
    }
    // Installed in the other scope already.
    char text[kRowBufferSize + sizeof kOtherScopeFormat + 2 * sizeof kForAllUsers];
    const int forUser = choice.kind == CInstallScope::kUser;
    VekFormat(text, sizeof text, kOtherScopeFormat, static_cast<const char*>(session.m_record.m_product),
              forUser ? kForYouAlone : kForAllUsers, forUser ? kForAllUsers : kForYouAlone);
    Tell(text, quiet);
    return kExitOtherScope;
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
    session.OpenRecord(exePath);
    // The whole package is checked before any page or write: a damaged one
    // is refused as a damaged record is. The window only without /S.
    if (session.PackageIsSound() && !CheckPackageAtStart(session.m_record, command.kind != kCommandUnattended))
        session.RefusePackage();
    if (session.PackageIsSound()) {
        const int exit = EnterScope(session, m_commandLine, command);
        if (exit >= 0) {
            m_exitCode = exit;
            return;
        }
    }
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
