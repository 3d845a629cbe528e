#include "stub/InstallApp.h"

#include <string.h>

#include "engine/DiagnosticLog.h"
#include "engine/InstallSession.h"
#include "engine/ScopeChoice.h"
#include "framework/Format.h"
#include "framework/TextCodec.h"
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

const char kDowngradeFormat[] =
    "A newer version of %s (%s) is installed.\n\nDo you want to install version %s over it?";

// The wizard, after the package is open: the exit code of how it ended.
int RunWizard(CInstallSession& session)
{
    // A package that cannot be found or read whole gets one message and no
    // wizard: nothing has been written anywhere yet.
    if (!session.PackageIsSound()) {
        ::MessageBoxA(nullptr,
                      "The installation package is damaged or incomplete. "
                      "Please obtain a new copy of it.",
                      kInstallCaption, MB_ICONERROR | MB_OK);
        return kExitPackageDamaged;
    }
    // An earlier installation's record that its check value refuses is not
    // used: the user hears so before the first page.
    const CString& refused = session.m_engine.m_refusedLog;
    if (!refused.IsEmpty()) {
        char text[kLogLineSize + sizeof kRefusedLogFormat];
        VekFormat(text, sizeof text, kRefusedLogFormat, static_cast<const char*>(refused));
        ::MessageBoxA(nullptr, text, kInstallCaption, MB_ICONWARNING | MB_OK);
    }
    // An older version over a newer one only when the user says so.
    if (session.m_engine.IsDowngrade()) {
        const CProjectRecord& record = session.m_record;
        char text[3 * kRowBufferSize + sizeof kDowngradeFormat];
        VekFormat(text, sizeof text, kDowngradeFormat, static_cast<const char*>(record.m_product),
                  static_cast<const char*>(session.m_engine.m_earlierVersion),
                  static_cast<const char*>(record.m_version));
        const int yes = ::MessageBoxA(nullptr, text, kInstallCaption, MB_ICONQUESTION | MB_YESNO) == IDYES;
        CDiagnosticLog::Write("downgrade from %s: %s", static_cast<const char*>(session.m_engine.m_earlierVersion),
                              yes ? "the user allowed it" : "the user refused it");
        if (!yes)
            return kExitDowngrade;
    }
    CWizardDlg* wizard = new (std::nothrow) CWizardDlg(session, nullptr);
    if (wizard == nullptr)
        return kExitRolledBack;
    wizard->DoModal();
    // Cancel on a page, in the progress window, or in the window of files in
    // use: whatever had begun was rolled back.
    const RunFailure failure = session.m_engine.m_runFailure;
    const int cancelled = wizard->Cancelled() || failure == RunFailure::Cancelled || failure == RunFailure::InUse;
    delete wizard;
    return cancelled ? kExitCancelled : RunExitCode(session.m_engine);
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

    // The diagnostic log, when asked for, from here to the exit code.
    char logPath[kCommandLogLimit + 1];
    if (CommandLogPath(command, logPath) != nullptr && CDiagnosticLog::Open(logPath, "setup")) {
        CDiagnosticLog::Write("start (%s)", command.kind == kCommandUnattended ? "unattended" : "wizard");
        CDiagnosticLog::WriteCommandLine(m_commandLine, command.password, command.passwordLength);
    }
    const int outcome = Install(command);
    CDiagnosticLog::WriteResult(outcome, 0);
    // The wizard tells every other outcome in a message box and exits with 0,
    // as it always has; a cancel, a refused downgrade, a restart still
    // needed, refused administrator rights and the other scope give their codes.
    m_exitCode = command.kind == kCommandUnattended || outcome == kExitCancelled || outcome == kExitDowngrade ||
                         outcome == kExitRestartNeeded || outcome == kExitElevationRefused || outcome == kExitOtherScope
                     ? outcome
                     : 0;
    if (m_exitCode != outcome)
        CDiagnosticLog::Write("exit code 0: the user was told in a window");
    CDiagnosticLog::Write("end");
    CDiagnosticLog::Close();
}

int CInstallApp::Install(const InstallCommand& command)
{
    // The stream then stands on the first file body; the wizard shows the
    // two texts read on the way. The package closes with the session.
    CString exePath;
    FindExecutablePath(m_exeName, exePath);
    CInstallSession session;
    session.OpenRecord(exePath);
    SetNarrowOutput(session.m_record.m_textEncoding == kTextCp1252 && PlatRunsUtf8());
    // A Windows that keeps its ANSI code page (before Windows 10 1903) cannot
    // name what the package holds: refused before anything is written.
    if (session.TextsUnshown()) {
        static const char kUnshown[] =
            "This installation uses characters that this Windows cannot show in its code page. "
            "Please install it on Windows 10 version 1903 or later.";
        Tell(kUnshown, command.kind == kCommandUnattended);
        return kExitPackageDamaged;
    }
    // The whole package is checked before any page or write: a damaged one
    // is refused as a damaged record is. The window only without /S:
    // /S /PROGRESS shows the progress window alone.
    if (session.PackageIsSound() && !CheckPackageAtStart(session.m_record, command.kind != kCommandUnattended))
        session.RefusePackage();
    CDiagnosticLog::Write("package check: %s", session.PackageIsSound() ? "sound" : "missing or damaged");
    if (session.PackageIsSound()) {
        const int exit = EnterScope(session, m_commandLine, command);
        if (exit >= 0)
            return exit;
    }
    const CProjectRecord& record = session.m_record;
    CDiagnosticLog::Write("package %s: %s %s, scope: %s", static_cast<const char*>(exePath),
                          static_cast<const char*>(record.m_product), static_cast<const char*>(record.m_version),
                          session.m_engine.Scope().Root() == PlatRoot::User ? CInstallScope::kUserScopeText
                                                                            : CInstallScope::kMachineScopeText);
    // What the start found of an interrupted run, and of a removal left half done.
    for (int found : {session.Recovered(), session.RemovalFinished() ? kRecoveredRemoval : 0}) {
        if (!found)
            continue;
        char line[kRowBufferSize + 80];
        FormatRecovery(session.m_record.m_product, found, line, sizeof line - 2);
        CDiagnosticLog::Write("%s", line);
        if (command.kind == kCommandUnattended) {
            strcat(line, "\r\n");
            WriteStandardError(line);
        } else {
            ::MessageBoxA(nullptr, line, kInstallCaption, MB_ICONINFORMATION | MB_OK);
        }
    }
    if (!session.m_engine.m_earlierVersion.IsEmpty())
        CDiagnosticLog::Write("earlier installation: version %s in %s",
                              static_cast<const char*>(session.m_engine.m_earlierVersion),
                              static_cast<const char*>(session.m_engine.m_earlierDir));
    if (command.kind == kCommandUnattended)
        return RunUnattended(session, command);
    return RunWizard(session);
}
