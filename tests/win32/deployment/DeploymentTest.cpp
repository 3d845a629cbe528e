// What deployment tools rely on, driven from outside: the diagnostic log of
// /LOG= for an installation (a row written, one skipped, one backed up, one
// failing), a removal and a run killed midway; the exit codes of a cancelled
// wizard (10) and of a refused downgrade (12); /S /PROGRESS, which shows the
// progress window and nothing else; and the version rules of an upgrade.
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "Snapshot.h"
#include "Wizard.h"

#include "stub/resource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace gd;

namespace {

const char kPackages[] = DEPLOYMENT_PACKAGES;
const char kPassword[] = "open sesame";

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe", "zaprem.exe"}));

std::string Contents(const std::string& path)
{
    std::string s;
    if (!ReadFileBytes(path, &s))
        return "<no file " + path + ">";
    return s;
}

std::string Zaprem()
{
    return Quote(WindowsDir() + "\\ZAPREM.EXE");
}

struct QuietRun
{
    DWORD code = 0xdead;
    std::string error;                  // standard error
    std::vector<std::string> shown;     // every window of the process that was visible, or a dialog
    std::string Shown() const
    {
        std::string s;
        for (const std::string& w : shown)
            s += "  " + w + "\n";
        return s;
    }
};

struct WindowWatch
{
    DWORD pid;
    std::map<HWND, size_t>* seen;       // index in *shown
    std::vector<std::string>* shown;
};

// Notes each window of the process once it is visible (a dialog at once),
// and, as its controls come, whether it holds the progress bar.
BOOL CALLBACK WatchWindow(HWND hwnd, LPARAM lp)
{
    WindowWatch* w = (WindowWatch*)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    const std::string cls = ClassOf(hwnd);
    if (pid != w->pid)
        return TRUE;
    const char kBar[] = " with the progress bar";
    auto known = w->seen->find(hwnd);
    if (known != w->seen->end()) {
        std::string& line = (*w->shown)[known->second];
        if (line.find(kBar) == std::string::npos && Child(hwnd, IDC_PROGRESS_FRAME))
            line += kBar;
        return TRUE;
    }
    if (!(IsWindowVisible(hwnd) || cls == "#32770"))
        return TRUE;
    (*w->seen)[hwnd] = w->shown->size();
    // The caption as the system keeps it: the program pumps no messages
    // while it installs.
    char text[256] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    w->shown->push_back("class " + cls + " \"" + text + "\"" + (Child(hwnd, IDC_PROGRESS_FRAME) ? kBar : ""));
    return TRUE;
}

// Runs commandLine with standard error into a file and, when stopAt is not
// empty, ONDRIX_STOP_AT set to it; records every window it shows.
QuietRun RunQuiet(const std::string& commandLine, const std::string& stopAt = "")
{
    QuietRun run;
    const std::string errorPath = TempDir() + "\\deployment-stderr.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE error = CreateFileA(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << errorPath;
        return run;
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = error;
    PROCESS_INFORMATION pi = {};
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    SetEnvironmentVariableA("ONDRIX_STOP_AT", stopAt.empty() ? nullptr : stopAt.c_str());
    const BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("ONDRIX_STOP_AT", nullptr);
    CloseHandle(error);
    if (!started) {
        ADD_FAILURE() << "CreateProcessA failed (" << GetLastError() << "): " << commandLine;
        return run;
    }
    CloseHandle(pi.hThread);
    std::map<HWND, size_t> seen;
    WindowWatch watch = {pi.dwProcessId, &seen, &run.shown};
    const DWORD start = GetTickCount();
    for (;;) {
        EnumWindows(WatchWindow, (LPARAM)&watch);
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0)
            break;
        if ((int)(GetTickCount() - start) > kWaitMs) {
            ADD_FAILURE() << "still running: " << commandLine << "\n" << run.Shown();
            TerminateProcess(pi.hProcess, 0xDEAD);
            WaitForSingleObject(pi.hProcess, 5000);
            break;
        }
    }
    GetExitCodeProcess(pi.hProcess, &run.code);
    CloseHandle(pi.hProcess);
    ReadFileBytes(errorPath, &run.error);
    DeleteFileA(errorPath.c_str());
    return run;
}

// A scratch directory with one of the packed installers as setup.exe, and
// the product's destination and key cleaned on construction and destruction.
class Scratch
{
public:
    Scratch(const std::string& name, const std::string& product)
        : m_dir(TempDir() + "\\deployment\\" + name), m_product(product)
    {
        Clean();
        MakeDirs(m_dir);
    }
    ~Scratch() { Clean(); }

    // Puts the installer as setup.exe into the scratch directory.
    bool Use(const std::string& installer) const
    {
        return CopyFileA((std::string(kPackages) + "\\" + installer).c_str(), Setup().c_str(), FALSE) != 0;
    }
    std::string Setup() const { return m_dir + "\\setup.exe"; }
    std::string Dest() const { return m_dir + "\\dest"; }
    std::string Path(const std::string& name) const { return m_dir + "\\" + name; }
    QuietRun Run(const std::string& tail, const std::string& stopAt = "") const
    {
        return RunQuiet(Quote(Setup()) + tail, stopAt);
    }
    std::string Version() const
    {
        std::string version = "<none>";
        ReadRegString(HKEY_LOCAL_MACHINE, ProductKey(m_product), "DisplayVersion", &version);
        return version;
    }

private:
    void Clean()
    {
        DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey(m_product));
        RemoveTree(m_dir);
        DeleteFileA((WindowsDir() + "\\ZAPREM.EXE").c_str());
    }

    std::string m_dir;
    std::string m_product;
};

// Each text is in the log, in this order.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = log.find(text, at);
        EXPECT_NE(std::string::npos, found) << "\"" << text << "\" (in order) in:\n" << log;
        if (found != std::string::npos)
            at = found + text.size();
    }
}

// ---------------------------------------------------------------- the diagnostic log

TEST(DiagnosticLog, InstallationAndRemovalNameEveryDecisionAndNeverThePassword)
{
    Scratch s("rows", "Deploy Rows");
    ASSERT_TRUE(s.Use("rows-setup.exe"));
    const std::string dest = s.Dest();
    // OLD.TXT is newer than the package's; KEEP.TXT is the user's; a
    // directory stands where BLOCKED.TXT goes.
    ASSERT_TRUE(MakeDirs(dest + "\\BLOCKED.TXT"));
    ASSERT_TRUE(WriteFileBytes(dest + "\\OLD.TXT", "the user's newer file\n"));
    ASSERT_TRUE(WriteFileBytes(dest + "\\KEEP.TXT", "the user's own file\n"));
    const std::string log = s.Path("setup log.txt");
    const QuietRun run = s.Run(" /S \"/LOG=" + log + "\" /P=" + kPassword + " /D=" + dest);
    EXPECT_EQ(3u, run.code) << run.error;
    EXPECT_TRUE(run.shown.empty()) << run.Shown();
    const std::string text = Contents(log);
    ExpectInOrder(text, {
        "setup: start (unattended)\r\n",
        "setup: command line: /S \"/LOG=" + log + "\" /P=*** /D=" + dest + "\r\n",
        // The scope is known once the package is checked (elevation may
        // start the program again first).
        "setup: package check: sound\r\n",
        "setup: package ", ": Deploy Rows 2.0, scope: machine\r\n",
        "setup: installing into " + dest + " (no earlier installation)\r\n",
        "setup: staging: 4 rows\r\n",
        "setup: log line: CopyFile " + dest + "\\NEW.TXT\r\n",
        "setup: written: " + dest + "\\NEW.TXT\r\n",
        "setup: skipped, the file there is not older: " + dest + "\\OLD.TXT\r\n",
        "setup: log line: Rename \"" + dest + "\\KEEP.TXT\" \"" + dest + "\\KEEP.bak\"\r\n",
        "setup: backed up to " + dest + "\\KEEP.bak at the commit: " + dest + "\\KEEP.TXT\r\n",
        "setup: failed: " + dest + "\\BLOCKED.TXT: ",
        "setup: commit: moving 1 staged files into place\r\n",
        "setup: log line: CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Deploy Rows\r\n",
        "setup: Uninstall key values written: ",
        "setup: install log written: " + dest + "\\install.log\r\n",
        "setup: committed: 1 items could not be installed\r\n",
        "setup: result: 3 (installed, some items could not be)\r\n",
        "setup: end\r\n",
    });
    // The failure carries the system's own words for it.
    const size_t failed = text.find("BLOCKED.TXT: ");
    ASSERT_NE(std::string::npos, failed);
    EXPECT_GT(text.find("\r\n", failed) - failed, strlen("BLOCKED.TXT: ") + 3) << text;
    EXPECT_EQ(std::string::npos, text.find(kPassword)) << text;
    EXPECT_EQ(std::string::npos, text.find("sesame")) << text;
    // The install log is the one it always was: the diagnostic log is not in it.
    EXPECT_EQ(std::string::npos, Contents(dest + "\\install.log").find("setup log")) << Contents(dest + "\\install.log");

    // The removal, into a log of its own.
    const std::string removalLog = s.Path("removal.txt");
    const QuietRun removal =
        RunQuiet(Zaprem() + " /S /LOG=" + removalLog + " " + dest + "\\install.log");
    EXPECT_EQ(0u, removal.code) << removal.error;
    EXPECT_TRUE(removal.shown.empty()) << removal.Shown();
    ExpectInOrder(Contents(removalLog), {
        "zaprem: start (unattended)\r\n",
        "zaprem: command line: /S /LOG=" + removalLog + " " + dest + "\\install.log\r\n",
        "zaprem: product: Deploy Rows 2.0, scope: machine\r\n",
        "zaprem: install log " + dest + "\\install.log: ",
        " lines, check: matches its key\r\n",
        "zaprem: passed over: Application Deploy Rows 2.0\r\n",
        "zaprem: undone: key deleted: SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Deploy Rows\r\n",
        "zaprem: failed: " + dest + "\\BLOCKED.TXT: ",
        "zaprem: undone: backup given its name back: " + dest + "\\KEEP.bak to " + dest + "\\KEEP.TXT\r\n",
        "zaprem: undone: file deleted: " + dest + "\\NEW.TXT\r\n",
        "zaprem: finished: install log, its directory and the key ",
        "zaprem: result: 0 (success)\r\n",
        "zaprem: end\r\n",
    });
    EXPECT_EQ("the user's own file\n", Contents(dest + "\\KEEP.TXT"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("Deploy Rows")));
    // Without the switch nothing is written anywhere: the same removal's log
    // is not touched again (and no other file appears).
    EXPECT_EQ(std::string::npos, Contents(log).find("zaprem:"));
}

TEST(DiagnosticLog, AKilledRunLeavesItsLinesUpToThere)
{
    Scratch s("killed", "Deploy Versions");
    ASSERT_TRUE(s.Use("version-1.10-setup.exe"));
    const std::string log = s.Path("killed.txt");
    const std::string tail = " /S /LOG=" + log + " /D=" + s.Dest();
    // The third change of a file or key ends the program as a kill does.
    const QuietRun killed = s.Run(tail, "3");
    ASSERT_EQ(99u, killed.code) << killed.error;
    const std::string text = Contents(log);
    ExpectInOrder(text, {"setup: start (unattended)\r\n", "setup: package check: sound\r\n",
                         "setup: installing into " + s.Dest()});
    EXPECT_EQ(std::string::npos, text.find("result:")) << text;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ("\r\n", text.substr(text.size() - 2)) << "every line is whole: " << text;

    // The next run appends: the interrupted run rolled back, then this one.
    const QuietRun again = s.Run(tail);
    EXPECT_EQ(0u, again.code) << again.error;
    const std::string both = Contents(log);
    EXPECT_EQ(0u, both.find(text)) << both;
    ExpectInOrder(both.substr(text.size()), {"setup: start (unattended)\r\n",
                                             "setup: An interrupted installation of Deploy Versions was rolled back.\r\n",
                                             "setup: result: 0 (success)\r\n"});
    EXPECT_EQ("1.10", s.Version());
}

// ---------------------------------------------------------------- silent with progress

TEST(SilentWithProgress, ShowsTheProgressWindowAndNothingElse)
{
    Scratch s("progress", "Deploy Rows");
    ASSERT_TRUE(s.Use("rows-setup.exe"));
    const QuietRun run = s.Run(std::string(" /S /PROGRESS /P=") + kPassword + " /D=" + s.Dest());
    EXPECT_EQ(0u, run.code) << run.error;
    ASSERT_EQ(1u, run.shown.size()) << run.Shown();
    EXPECT_EQ("class #32770 \"Installing\" with the progress bar", run.shown[0]);
    EXPECT_EQ("new from the package\n", Contents(s.Dest() + "\\NEW.TXT"));
    // A question it would have asked is the refusal's exit code instead.
    const QuietRun wrong = s.Run(" /S /PROGRESS /P=wrong /D=" + s.Dest());
    EXPECT_EQ(2u, wrong.code);
    EXPECT_TRUE(wrong.shown.empty()) << wrong.Shown();
}

// ---------------------------------------------------------------- versions

TEST(Versions, AnOlderVersionIsAskedRefusedOrAllowed)
{
    Scratch s("versions", "Deploy Versions");
    const std::string dest = " /D=" + s.Dest();
    ASSERT_TRUE(s.Use("version-1.10-setup.exe"));
    ASSERT_EQ(0u, s.Run(" /S" + dest).code);
    ASSERT_EQ("1.10", s.Version());

    // 1.9 comes before 1.10: /S refuses it, writing nothing, also with /PROGRESS.
    ASSERT_TRUE(s.Use("version-1.9-setup.exe"));
    for (const char* switches : {" /S", " /S /PROGRESS"}) {
        SCOPED_TRACE(switches);
        const QuietRun refused = s.Run(switches + dest);
        EXPECT_EQ(12u, refused.code);
        EXPECT_EQ("A newer version of the product is installed (1.10); /ALLOWDOWNGRADE installs 1.9 over it.\r\n",
                  refused.error);
        EXPECT_TRUE(refused.shown.empty()) << refused.Shown();
        EXPECT_EQ("1.10", s.Version());
    }
    const std::string log = s.Path("downgrade.txt");
    EXPECT_EQ(12u, s.Run(" /S /LOG=" + log + dest).code);
    ExpectInOrder(Contents(log), {"setup: earlier installation: version 1.10 in " + s.Dest() + "\r\n",
                                  "setup: downgrade from 1.10 to 1.9: refused\r\n",
                                  "setup: result: 12 (a newer version is installed)\r\n"});

    // The wizard asks first: No ends it with the same code, Yes goes on to
    // the pages (and a cancel there is the user's: 10).
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        Process p;
        ASSERT_TRUE(p.Start(Quote(s.Setup())));
        MessageBoxInfo box;
        ASSERT_TRUE(WaitMessageBox(p, &box));
        EXPECT_EQ("A newer version of Deploy Versions (1.10) is installed.\n\nDo you want to install version 1.9 over it?",
                  box.text);
        EXPECT_EQ((std::vector<int>{IDYES, IDNO}), box.buttons);
        ASSERT_TRUE(AnswerMessageBox(p, box, answer));
        if (answer == IDNO) {
            DWORD code = 0;
            ASSERT_TRUE(p.WaitExit(&code));
            EXPECT_EQ(12u, code);
        } else {
            ASSERT_TRUE(WaitPage(p, kWelcome));
            EXPECT_TRUE(CancelYes(p, 10));
        }
        EXPECT_EQ("1.10", s.Version());
    }

    // /ALLOWDOWNGRADE installs it; the same version again is a reinstall, and
    // the newer one over it an upgrade, neither asked about.
    EXPECT_EQ(0u, s.Run(" /S /ALLOWDOWNGRADE" + dest).code);
    EXPECT_EQ("1.9", s.Version());
    EXPECT_EQ(0u, s.Run(" /S" + dest).code);
    EXPECT_EQ("1.9", s.Version());
    ASSERT_TRUE(s.Use("version-1.10-setup.exe"));
    EXPECT_EQ(0u, s.Run(" /S" + dest).code);
    EXPECT_EQ("1.10", s.Version());
    EXPECT_EQ(0u, RunQuiet(Zaprem() + " /S " + s.Dest() + "\\install.log").code);
}

}  // namespace
