// The unattended mode of both programs, driven from outside.
//
// setup.exe /S: the exit code of every outcome, the command-line grammar, the
// list of what could not be installed; and, for the demo and the fixture
// packages, the very installation the wizard makes (files, stamps, registry
// values, shortcuts, log lines), compared after an install through the wizard
// and an install with /S. zaprem /S: the removal of those installations, and
// its exit codes.
//
// Every unattended run is watched until it ends: a top-level window of the
// process that is shown, or a dialog of any kind, fails the case.
#include "E2ePassword.h"
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "Snapshot.h"
#include "framework/Limits.h"
#include "package/PackageLayout.h"
#include "platform/Platform.h"

#include "stub/resource.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <stdint.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace gd;

namespace {

const char kPackages[] = UNATTENDED_PACKAGES;
const char kHostBuild[] = ONDRIX_HOST_BUILD;
const char kAppBody[] = "E2E application body\n";
const char kConfirmText[] = "Are you sure you want to remove this application and all its components?";

// Standard error of each outcome.
const char kDamagedError[] = "The installation package is damaged or incomplete.\r\n";
const char kPasswordError[] = "The package asks for a password, and /P= did not give the right one.\r\n";
const char kUsageError[] = ". Usage: setup.exe [/S [/P=<password>] [/D=<directory>]]\r\n";

std::string Contents(const std::string& path)
{
    std::string s;
    if (!ReadFileBytes(path, &s))
        return "<no file " + path + ">";
    return s;
}

// A package of the host tree's e2e fixtures ("../NAME": a shared fixture), or
// one that this test's entry packed ("pkg:NAME").
std::string PackagePath(const std::string& name)
{
    if (name.compare(0, 4, "pkg:") == 0)
        return std::string(kPackages) + "\\" + name.substr(4);
    if (name.compare(0, 3, "../") == 0)
        return std::string(kHostBuild) + "\\fixtures\\" + name.substr(3);
    return std::string(kHostBuild) + "\\fixtures\\e2e\\" + name;
}

std::string Zaprem()
{
    return Quote(WinePath(ZAPREM_EXE));
}

// ---------------------------------------------------------------- quiet runs

struct QuietRun
{
    bool ended = false;
    DWORD code = 0xdead;
    std::string error;                  // what the program wrote to standard error
    std::vector<std::string> shown;     // windows that were visible, or dialogs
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
    std::map<HWND, size_t>* reported;   // index in *shown
    std::vector<std::string>* shown;
};

BOOL CALLBACK WatchWindow(HWND hwnd, LPARAM lp)
{
    WindowWatch* w = (WindowWatch*)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != w->pid)
        return TRUE;
    const std::string cls = ClassOf(hwnd);
    const bool visible = IsWindowVisible(hwnd) != 0;
    auto known = w->reported->find(hwnd);
    if (known != w->reported->end()) {
        std::string& line = (*w->shown)[known->second];
        if (visible && line.find(" shown") == std::string::npos)
            line += ", then shown";
        return TRUE;
    }
    if (visible || cls == "#32770") {
        char text[256] = "";
        GetWindowTextA(hwnd, text, sizeof text);
        (*w->reported)[hwnd] = w->shown->size();
        w->shown->push_back("class " + cls + " \"" + text + "\"" + (visible ? " shown" : " hidden"));
    }
    return TRUE;
}

// Runs commandLine (exactly) in dir with its standard error going into a
// file, and watches the process's top-level windows until it ends.
QuietRun RunQuiet(const std::string& commandLine, const std::string& dir = "")
{
    QuietRun run;
    const std::string errorPath = TempDir() + "\\unattended-stderr.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE error = CreateFileA(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << errorPath;
        return run;
    }
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = error;
    PROCESS_INFORMATION pi;
    memset(&pi, 0, sizeof pi);
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    const BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        dir.empty() ? nullptr : dir.c_str(), &si, &pi);
    CloseHandle(error);
    if (!started) {
        ADD_FAILURE() << "CreateProcessA failed (" << GetLastError() << "): " << commandLine;
        return run;
    }
    CloseHandle(pi.hThread);
    std::map<HWND, size_t> reported;
    WindowWatch watch = {pi.dwProcessId, &reported, &run.shown};
    const DWORD start = GetTickCount();
    for (;;) {
        EnumWindows(WatchWindow, (LPARAM)&watch);
        if (WaitForSingleObject(pi.hProcess, 2) == WAIT_OBJECT_0) {
            run.ended = true;
            break;
        }
        if ((int)(GetTickCount() - start) > kWaitMs) {
            ADD_FAILURE() << "still running after " << kWaitMs << " ms: " << commandLine << "\nwindows:\n"
                          << run.Shown();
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

// ---------------------------------------------------------------- set-up

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe", "zaprem.exe"}));

// A scratch directory holding setup.exe (a self-extracting installer, or the
// stub with the package beside it as install.1), and everything an
// installation may leave; all of it is removed on construction and destruction.
class Scratch
{
public:
    Scratch(const std::string& name, std::vector<std::string> leftovers, std::vector<std::string> products = {})
        : m_dir(TempDir() + "\\unattended\\" + name), m_leftovers(leftovers), m_products(products)
    {
        Clean();
        MakeDirs(m_dir);
    }
    ~Scratch() { Clean(); }

    // package: see PackagePath; "" for none. Bare packages go beside the stub.
    bool Prepare(const std::string& package, int cut = 0, int flip = -1)
    {
        const bool bare = package.empty() || package.size() < 4 ||
                          package.compare(package.size() - 4, 4, ".exe") != 0;
        std::string stub, bytes;
        if (!bare)
            return CopyFileA(PackagePath(package).c_str(), Setup().c_str(), FALSE) != 0;
        if (!ReadFileBytes(WinePath(STUB_EXE), &stub)) {
            ADD_FAILURE() << "no stub at " << STUB_EXE;
            return false;
        }
        if (!package.empty()) {
            if (!ReadFileBytes(PackagePath(package), &bytes)) {
                ADD_FAILURE() << "no package " << PackagePath(package);
                return false;
            }
            if (cut > 0)
                bytes.resize(cut);
            if (flip >= 0)
                bytes[flip] ^= 0x20;
        }
        return WriteFileBytes(Setup(), stub) && (package.empty() || WriteFileBytes(m_dir + "\\install.1", bytes));
    }
    std::string Setup() const { return m_dir + "\\setup.exe"; }
    const std::string& Dir() const { return m_dir; }
    // setup.exe with this command-line tail (" /S ..."), watched to its end.
    QuietRun Run(const std::string& tail) const { return RunQuiet(Quote(Setup()) + tail, m_dir); }

private:
    void Clean()
    {
        for (const std::string& d : m_leftovers)
            RemoveTree(d);
        for (const std::string& p : m_products)
            DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey(p));
        RemoveTree(m_dir);
        DeleteFileA((WindowsDir() + "\\ZAPREM.EXE").c_str());
    }

    std::string m_dir;
    std::vector<std::string> m_leftovers;
    std::vector<std::string> m_products;
};

// ---------------------------------------------------------------- wizard

// Next through the wizard's pages as a user who takes the defaults (and
// types password on its page), up to the Next of page last.
bool NextThroughWizard(Process& p, int last, const std::string& password = "")
{
    int left = kNoPage;
    for (int step = 0; step < 8; ++step) {
        WizardState s;
        auto next = [&]() {
            HWND w = FindWizard(p);
            if (!w || !IsWindowEnabled(w) || FindMessageBox(p))
                return false;
            const int index = PageIndex(VisiblePage(w));
            if (index == kNoPage || index == left || !Sync(w))
                return false;
            s = ReadWizard(p);
            return s.index == index;
        };
        if (!p.WaitFor(next, std::string("the page after the ") + PageName(left) + " page"))
            return false;
        if (s.index == gd::kPassword && !SetText(s.page, IDC_PASSWORD, password))
            return false;
        if (s.index == kLicense && !SetCheck(s.page, IDC_ACCEPT_LICENSE, true))
            return false;
        if (!Click(s.wizard, kIdNext))
            return false;
        if (s.index == last)
            return true;
        left = s.index;
    }
    p.PrintScreen(std::string("the wizard did not reach its ") + PageName(last) + " page");
    return false;
}

// Next through whatever pages the package shows, as a user who takes the
// defaults would (the password typed, the licence accepted), and Finish.
bool InstallWithWizard(const std::string& setup, const std::string& dir, const std::string& password)
{
    Process p;
    if (!p.Start(Quote(setup), dir) || !NextThroughWizard(p, kCompleted, password))
        return false;
    DWORD code = 1;
    return p.WaitExit(&code) && code == 0;
}

// ---------------------------------------------------------------- /S as the wizard

struct SameCase
{
    const char* name;
    const char* package;
    const char* product;
    const char* destination;    // below the program files directory
    const char* menu;           // below the Programs folder; "" for none
    bool uninstaller;
    std::string password;
    const char* existing;       // a file in the destination before the install ("" for none)
    // Directories that files made and no log line names, so that the removal
    // leaves them (and the destination above them), below the destination.
    std::vector<std::string> leftBehind;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class SameAsTheWizard : public ::testing::TestWithParam<SameCase>
{
};

// Installed through the wizard, removed with zaprem /S (which must leave the
// machine as before), installed with /S: the second installation is the first.
TEST_P(SameAsTheWizard, InstallsWhatTheWizardInstalls)
{
    const SameCase& c = GetParam();
    const std::string dest = ProgramFilesDir() + "\\" + c.destination;
    std::vector<std::string> leftovers = {dest};
    if (*c.menu)
        leftovers.push_back(ProgramsFolder() + "\\" + c.menu);
    Scratch scratch(c.name, leftovers, {c.product});
    ASSERT_TRUE(scratch.Prepare(c.package));
    if (*c.existing) {
        ASSERT_TRUE(MakeDirs(dest));
        ASSERT_TRUE(WriteFileBytes(dest + "\\" + c.existing, "the user's own file"));
    }
    const std::string log = dest + "\\install.log";
    const std::string remove = Zaprem() + " /S " + log;

    const Snapshot before = TakeSnapshot();
    ASSERT_TRUE(InstallWithWizard(scratch.Setup(), scratch.Dir(), c.password));
    const Snapshot wizard = TakeSnapshot();
    const std::string wizardLog = Contents(log);
    ASSERT_NE(wizardLog.find("CreateFolder " + dest + "\r\n"), std::string::npos) << wizardLog;

    QuietRun removal = RunQuiet(remove);
    ASSERT_TRUE(removal.ended);
    EXPECT_EQ(0u, removal.code);
    EXPECT_EQ("", removal.error);
    EXPECT_TRUE(removal.shown.empty()) << removal.Shown();
    std::vector<std::string> expected = LeftOnPurpose(before, c.uninstaller);
    for (const std::string& dir : c.leftBehind)
        expected.push_back("+ dir   " + dest + dir);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> removed = Diff(before, TakeSnapshot());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(expected, removed) << "after zaprem /S:\n" << Lines(removed);

    std::string tail = " /S";
    if (!c.password.empty())
        tail += " /P=" + c.password;
    QuietRun install = scratch.Run(tail);
    ASSERT_TRUE(install.ended);
    EXPECT_EQ(0u, install.code);
    EXPECT_EQ("", install.error);
    EXPECT_TRUE(install.shown.empty()) << install.Shown();
    EXPECT_EQ(wizardLog, Contents(log));
    const std::vector<std::string> diff = Diff(wizard, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << "the /S installation against the wizard's:\n" << Lines(diff);

    QuietRun again = RunQuiet(remove);
    EXPECT_EQ(0u, again.code);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SameAsTheWizard,
    ::testing::Values(
        // readme, licence, files in two overwrite modes, a folder row, a menu
        // folder with two shortcuts, the real uninstaller
        SameCase{"demo", "pkg:demo-setup.exe", "Greeter", "Greeter", "Greeter", true, "", ""},
        // both run entries, folder rows, the uninstaller's own shortcut
        SameCase{"roundtrip", "pkg:roundtrip-setup.exe", "Round Trip", "Round Trip", "Round Trip", true, "", ""},
        // a file the machine had: kept as NOTES.bak, given back by the removal
        SameCase{"backup", "pkg:backup-setup.exe", "Round Trip Backup", "Round Trip Backup", "", true, "",
                 "NOTES.TXT"},
        // readme and licence bodies ahead of the files, an icon on one shortcut
        SameCase{"full", "full.1", "E2E Full", "E2E Full", "E2E Full", true, "", ""},
        // password, readme and licence pages, no uninstaller
        SameCase{"password", "flags-111.1", "Flags 111", "E2E Flags 111", "", false, std::string(kE2ePassword), ""},
        // the first three as solid LZMA packages
        SameCase{"demo_lzma", "pkg:demo-lzma-setup.exe", "Greeter", "Greeter", "Greeter", true, "", ""},
        SameCase{"roundtrip_lzma", "pkg:roundtrip-lzma-setup.exe", "Round Trip", "Round Trip", "Round Trip", true, "",
                 ""},
        SameCase{"backup_lzma", "pkg:backup-lzma-setup.exe", "Round Trip Backup", "Round Trip Backup", "", true, "",
                 "NOTES.TXT"}),
    [](const ::testing::TestParamInfo<SameCase>& info) { return info.param.name; });

// A solid LZMA package of a manifest installs what its zlib package
// installs: the same files, stamps, keys and log, a file the machine had
// kept as its backup alike.
TEST(SolidLzma, InstallsTheFilesAndLogOfTheZlibPackage)
{
    const struct
    {
        const char* zlib;
        const char* lzma;
        const char* destination;
        const char* existing;
    } cases[] = {
        {"pkg:demo-setup.exe", "pkg:demo-lzma-setup.exe", "Greeter", ""},
        {"pkg:roundtrip-setup.exe", "pkg:roundtrip-lzma-setup.exe", "Round Trip", ""},
        {"pkg:backup-setup.exe", "pkg:backup-lzma-setup.exe", "Round Trip Backup", "NOTES.TXT"},
        {"pkg:large-setup.exe", "pkg:large-lzma-setup.exe", "Large Solid", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lzma);
        const std::string dest = ProgramFilesDir() + "\\" + c.destination;
        const std::string log = dest + "\\install.log";
        Scratch zlib("solid-zlib", {dest}, {});
        Scratch lzma("solid-lzma", {}, {});
        ASSERT_TRUE(zlib.Prepare(c.zlib));
        ASSERT_TRUE(lzma.Prepare(c.lzma));
        Snapshot installed[2];
        std::string logs[2];
        Scratch* runs[2] = {&zlib, &lzma};
        for (int i = 0; i < 2; ++i) {
            if (*c.existing) {
                ASSERT_TRUE(MakeDirs(dest));
                ASSERT_TRUE(WriteFileBytes(dest + "\\" + c.existing, "the user's own file"));
                // The same stamp in both runs: the backup keeps it.
                HANDLE f = CreateFileA((dest + "\\" + c.existing).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(INVALID_HANDLE_VALUE, f);
                const FILETIME stamp = {0xD53E8000u, 0x01D9A1B2u};
                EXPECT_TRUE(SetFileTime(f, nullptr, nullptr, &stamp));
                CloseHandle(f);
            }
            QuietRun run = runs[i]->Run(" /S");
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(0u, run.code) << run.error;
            installed[i] = TakeSnapshot();
            logs[i] = Contents(log);
            ASSERT_EQ(0u, RunQuiet(Zaprem() + " /S " + log).code);
        }
        EXPECT_EQ(logs[0], logs[1]);
        const std::vector<std::string> diff = Diff(installed[0], installed[1]);
        EXPECT_TRUE(diff.empty()) << "the LZMA package's installation against the zlib one's:\n" << Lines(diff);
    }
}

// ---------------------------------------------------------------- exit codes

// A destination with a space in it, and one of the most characters /D= takes.
const std::string kSpaced = "C:\\unattended test";
const std::string kLongest = "C:\\unattended-" + std::string(kShortTextSize - 14, 'd');

struct CodeCase
{
    const char* name;
    const char* package;        // "" for no package at all
    int cut;                    // keep this many bytes of the package (0: whole)
    int flip;                   // offset of a byte to change (-1: none)
    std::string tail;           // the command line after the program
    DWORD code;
    std::string destination;    // where it installs, or would have
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class ExitCodes : public ::testing::TestWithParam<CodeCase>
{
};

std::string Default(const char* name)
{
    return ProgramFilesDir() + "\\" + name;
}

// Each outcome's code, what standard error says, and what is written: the
// product's file and log for 0, nothing anywhere for the others.
TEST_P(ExitCodes, EachOutcomeHasItsCode)
{
    const CodeCase& c = GetParam();
    Scratch scratch(std::string("code-") + c.name, {c.destination, kSpaced, kLongest});
    ASSERT_TRUE(scratch.Prepare(c.package, c.cut, c.flip));
    QuietRun run = scratch.Run(c.tail);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(c.code, run.code) << "command line tail \"" << c.tail << "\"";
    EXPECT_TRUE(run.shown.empty()) << run.Shown();
    const char* errors[] = {"", kDamagedError, kPasswordError, ""};
    if (c.code == 4) {
        // Says what is wrong, then how the line goes (each text is in the
        // command line's host test).
        EXPECT_EQ(0u, run.error.find("Bad command line: ")) << run.error;
        const size_t usage = run.error.size() - strlen(kUsageError);
        EXPECT_EQ(kUsageError, run.error.substr(usage < run.error.size() ? usage : 0)) << run.error;
    } else if (c.code == 5) {
        EXPECT_EQ(0u, run.error.find("The destination directory \"" + c.destination + "\" cannot be used: "))
            << run.error;
        EXPECT_EQ(".\r\n", run.error.substr(run.error.size() - 3));
    } else {
        EXPECT_EQ(errors[c.code < 4 ? c.code : 3], run.error);
    }
    if (c.code == 0) {
        EXPECT_EQ(kAppBody, Contents(c.destination + "\\APP.EXE"));
        EXPECT_TRUE(FileExists(c.destination + "\\install.log"));
        EXPECT_FALSE(FileExists(c.destination + "\\install-failures.txt"));
    } else {
        EXPECT_FALSE(DirExists(c.destination));
        EXPECT_FALSE(DirExists(kSpaced));
        EXPECT_FALSE(DirExists(kLongest));
        EXPECT_FALSE(FileExists(WindowsDir() + "\\ZAPREM.EXE"));
        // Nothing but what the case put there.
        std::vector<std::string> left = ListDir(scratch.Dir());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(*c.package ? (std::vector<std::string>{"install.1", "setup.exe"})
                             : std::vector<std::string>{"setup.exe"},
                  left);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitCodes,
    ::testing::Values(
        // 0: installed
        CodeCase{"default_destination", "flags-000.1", 0, -1, " /S", 0, Default("E2E Flags 000")},
        CodeCase{"trailing_spaces", "flags-000.1", 0, -1, " /S  ", 0, Default("E2E Flags 000")},
        CodeCase{"destination_with_spaces", "flags-000.1", 0, -1, " /S /D=" + kSpaced + "\\two  spaces", 0,
                 kSpaced + "\\two  spaces"},
        CodeCase{"destination_of_128", "flags-000.1", 0, -1, " /S /D=" + kLongest, 0, kLongest},
        CodeCase{"licence_accepted", "flags-001.1", 0, -1, " /S", 0, Default("E2E Flags 001")},
        CodeCase{"password_readme_licence", "flags-111.1", 0, -1, " /S /P=" + std::string(kE2ePassword), 0,
                 Default("E2E Flags 111")},
        CodeCase{"password_of_128_checked_on_127", "flags-100.1", 0, -1, " /S /P=" + std::string(kE2ePassword) + "#", 0,
                 Default("E2E Flags 100")},
        CodeCase{"password_and_destination", "flags-100.1", 0, -1, " /S /P=" + std::string(kE2ePassword) + " /D=" + kSpaced, 0,
                 kSpaced},
        CodeCase{"password_with_a_space", "pkg:spaced-password.1", 0, -1, " /S /P=open sesame /D=" + kSpaced, 0,
                 kSpaced},
        CodeCase{"password_not_asked_for", "flags-000.1", 0, -1, " /S /P=anything", 0, Default("E2E Flags 000")},
        // A value in double quotes, as shells and deployment tools pass one with spaces.
        CodeCase{"quoted_destination", "flags-000.1", 0, -1, " /S /D=\"" + kSpaced + "\"", 0, kSpaced},
        CodeCase{"quoted_switch", "flags-000.1", 0, -1, " /S \"/D=" + kSpaced + "\"", 0, kSpaced},
        CodeCase{"quoted_password_and_destination", "pkg:spaced-password.1", 0, -1,
                 " /S \"/P=open sesame\" \"/D=" + kSpaced + "\"", 0, kSpaced},
        // 1: package missing or damaged
        CodeCase{"no_package", "", 0, -1, " /S", 1, Default("E2E Full")},
        CodeCase{"checksum", "full.1", 0, 10, " /S", 1, Default("E2E Full")},
        CodeCase{"record_cut", "full.1", 100, -1, " /S /D=" + kSpaced, 1, kSpaced},
        // 2: password missing or wrong
        CodeCase{"password_missing", "flags-100.1", 0, -1, " /S", 2, Default("E2E Flags 100")},
        CodeCase{"password_missing_before_destination", "flags-100.1", 0, -1, " /S /D=" + kSpaced, 2, kSpaced},
        CodeCase{"password_wrong", "flags-100.1", 0, -1, " /S /P=wrong", 2, Default("E2E Flags 100")},
        CodeCase{"password_in_lower_case", "flags-100.1", 0, -1, " /S /P=" + Lower(std::string(kE2ePassword)), 2,
                 Default("E2E Flags 100")},
        CodeCase{"password_short_by_one", "flags-100.1", 0, -1, " /S /P=" + std::string(kE2ePassword).substr(0, 126), 2,
                 Default("E2E Flags 100")},
        CodeCase{"password_empty", "flags-100.1", 0, -1, " /S /P=", 2, Default("E2E Flags 100")},
        // "/P=open sesame  /D=": the password ends at " /D=", so it is "open sesame ".
        CodeCase{"password_keeps_its_trailing_space", "pkg:spaced-password.1", 0, -1,
                 " /S /P=open sesame  /D=" + kSpaced, 2, kSpaced},
        // 4: bad command line (the package is sound and is not even read)
        CodeCase{"lower_case_switch", "flags-000.1", 0, -1, " /s", 4, Default("E2E Flags 000")},
        CodeCase{"switch_run_on", "flags-000.1", 0, -1, " /SX", 4, Default("E2E Flags 000")},
        CodeCase{"no_space_before_destination", "flags-000.1", 0, -1, " /S/D=" + kSpaced, 4, kSpaced},
        CodeCase{"unknown_switch", "flags-000.1", 0, -1, " /S /X", 4, Default("E2E Flags 000")},
        CodeCase{"lower_case_destination_switch", "flags-000.1", 0, -1, " /S /d=" + kSpaced, 4, kSpaced},
        CodeCase{"empty_destination", "flags-000.1", 0, -1, " /S /D=", 4, Default("E2E Flags 000")},
        CodeCase{"empty_destination_after_password", "flags-100.1", 0, -1, " /S /P=" + std::string(kE2ePassword) + " /D=", 4,
                 Default("E2E Flags 100")},
        CodeCase{"destination_of_129", "flags-000.1", 0, -1, " /S /D=" + kLongest + "x", 4, kLongest + "x"},
        CodeCase{"unclosed_quote", "flags-000.1", 0, -1, " /S /D=\"" + kSpaced, 4, kSpaced},
        CodeCase{"quote_inside_destination", "flags-000.1", 0, -1, " /S /D=" + kSpaced + "\"x", 4, kSpaced + "\"x"},
        // 5: the destination can never work; nothing is written.
        CodeCase{"relative_destination", "flags-000.1", 0, -1, " /S /D=MyApp", 5, "MyApp"},
        CodeCase{"drive_without_backslash", "flags-000.1", 0, -1, " /S /D=C:My Apps", 5, "C:My Apps"},
        CodeCase{"file_in_the_way", "flags-000.1", 0, -1, " /S /D=" + WindowsDir() + "\\regedit.exe\\App", 5,
                 WindowsDir() + "\\regedit.exe\\App"},
        CodeCase{"no_such_drive", "flags-000.1", 0, -1, " /S /D=Q:\\Apps", 5, "Q:\\Apps"},
        CodeCase{"bad_character", "flags-000.1", 0, -1, " /S /D=C:\\unattended test\\a|b", 5,
                 "C:\\unattended test\\a|b"},
        // /D= takes the rest of the line: the password is part of the directory.
        CodeCase{"destination_before_password", "flags-100.1", 0, -1, " /S /D=" + kSpaced + " /P=wrong", 2,
                 kSpaced + " /P=wrong"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- deep directory

// A self-extracting installer whose own path is longer than the 127
// characters the start-up code keeps still finds the package inside itself.
TEST(DeepDirectory, InstallerFindsItselfPastTheModulePathLimit)
{
    const std::string d = Default("E2E Flags 000");
    Scratch scratch("deep-" + std::string(130, 'd'), {d}, {"E2E Flags 000"});
    ASSERT_GT(scratch.Setup().size(), 127u);
    std::string stub, package;
    ASSERT_TRUE(ReadFileBytes(WinePath(STUB_EXE), &stub));
    ASSERT_TRUE(ReadFileBytes(PackagePath("flags-000.1"), &package));
    const uint32_t start = static_cast<uint32_t>(stub.size());
    const char trailer[4] = {char(start & 0xFF), char((start >> 8) & 0xFF), char((start >> 16) & 0xFF),
                             char(start >> 24)};
    ASSERT_TRUE(WriteFileBytes(scratch.Setup(), stub + package + std::string(trailer, 4)));
    QuietRun run = scratch.Run(" /S");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0u, run.code) << run.error;
    EXPECT_EQ(kAppBody, Contents(d + "\\APP.EXE"));
}

// ---------------------------------------------------------------- failures

// Exit code 3: what could not be installed is listed on standard error and in
// install-failures.txt beside the log; the rest is installed. The uninstaller
// deletes the list with the log, and a later run without failures removes a
// list left by an earlier one.
TEST(Failures, AreListedOnStandardErrorAndBesideTheLog)
{
    const std::string d = ProgramFilesDir() + "\\E2E Modes";
    Scratch scratch("failures", {d}, {"E2E Modes"});
    ASSERT_TRUE(scratch.Prepare("modes.1"));
    // Directories where two of the files should go.
    ASSERT_TRUE(MakeDirs(d + "\\M0.TXT"));
    ASSERT_TRUE(MakeDirs(d + "\\M2.TXT"));
    QuietRun run = scratch.Run(" /S");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(3u, run.code);
    EXPECT_TRUE(run.shown.empty()) << run.Shown();
    const std::string list = d + "\\M0.TXT\r\n" + d + "\\M2.TXT\r\n";
    EXPECT_EQ(list, run.error);
    EXPECT_EQ(list, Contents(d + "\\install-failures.txt"));
    EXPECT_EQ("new body of M1.TXT\n", Contents(d + "\\M1.TXT"));
    EXPECT_EQ("new body of a.txt in my.dir\n", Contents(d + "\\my.dir\\a.txt"));
    ASSERT_TRUE(FileExists(d + "\\install.log"));

    // Without the obstacles, the removal leaves nothing (my.dir has its
    // folder row): the list goes with the log.
    ASSERT_TRUE(RemoveDirectoryA((d + "\\M0.TXT").c_str()));
    ASSERT_TRUE(RemoveDirectoryA((d + "\\M2.TXT").c_str()));
    QuietRun removal = RunQuiet(Zaprem() + " /S " + d + "\\install.log");
    EXPECT_EQ(0u, removal.code);
    EXPECT_FALSE(DirExists(d));
    ASSERT_TRUE(MakeDirs(d));

    ASSERT_TRUE(WriteFileBytes(d + "\\install-failures.txt", "from an earlier run\r\n"));
    QuietRun clean = scratch.Run(" /S");
    EXPECT_EQ(0u, clean.code);
    EXPECT_EQ("", clean.error);
    EXPECT_FALSE(FileExists(d + "\\install-failures.txt"));
    EXPECT_EQ("new body of M0.TXT\n", Contents(d + "\\M0.TXT"));
}

// ---------------------------------------------------------------- layout

// A package laid out as the format has it, without the extension record
// and the check block zapack adds behind the last body, installs the very
// files and the very log that the same package with them installs; both are
// removed whole.
TEST(Layout, APackageWithoutItsCheckBlockInstallsTheSameFilesAndLog)
{
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(PackagePath("modes.1"), &bytes));
    ASSERT_GT(bytes.size(), 8u);
    ASSERT_EQ("ONDX", bytes.substr(bytes.size() - 4));
    const uint32_t blockLength = LoadLittleEndian32(reinterpret_cast<const uint8_t*>(bytes.data() + bytes.size() - 8));
    ASSERT_LT(blockLength, bytes.size());
    // The extension record ends where the block begins, and states its length.
    const size_t extensionAt = bytes.rfind(std::string(kExtensionMagic, sizeof kExtensionMagic));
    ASSERT_NE(std::string::npos, extensionAt);
    ASSERT_EQ(bytes.size() - blockLength - extensionAt,
              LoadLittleEndian32(reinterpret_cast<const uint8_t*>(bytes.data() + extensionAt + 8)));
    const size_t block = bytes.size() - extensionAt;

    const std::string d = ProgramFilesDir() + "\\E2E Modes";
    std::vector<std::string> installed[2];
    for (int stripped = 0; stripped < 2; ++stripped) {
        Scratch scratch("layout", {d}, {"E2E Modes"});
        ASSERT_TRUE(scratch.Prepare("modes.1", stripped ? (int)(bytes.size() - block) : 0));
        QuietRun run = scratch.Run(" /S");
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(0u, run.code) << run.error;
        const std::string log = Contents(d + "\\install.log");
        ASSERT_FALSE(log.empty());
        installed[stripped].push_back(log);
        // Every file the log names, with its bytes.
        size_t from = 0;
        for (size_t end; (end = log.find("\r\n", from)) != std::string::npos; from = end + 2) {
            const std::string line = log.substr(from, end - from);
            if (line.compare(0, 9, "CopyFile ") == 0)
                installed[stripped].push_back(line + " = " + Contents(line.substr(9)));
        }
        QuietRun removal = RunQuiet(Zaprem() + " /S " + d + "\\install.log");
        EXPECT_EQ(0u, removal.code);
        EXPECT_FALSE(DirExists(d));
    }
    EXPECT_GT(installed[0].size(), 2u);
    EXPECT_EQ(installed[0], installed[1]);
}

// ---------------------------------------------------------------- usage

// /? shows the usage in a message box; behind /S, on standard error and
// without a window. Neither reads the package.
TEST(Usage, InAMessageBoxOrOnStandardError)
{
    Scratch scratch("usage", {Default("E2E Flags 000")});
    ASSERT_TRUE(scratch.Prepare("flags-000.1"));
    QuietRun run = scratch.Run(" /S /?");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0u, run.code);
    EXPECT_TRUE(run.shown.empty()) << run.Shown();
    EXPECT_EQ(0u, run.error.find("Usage: setup.exe [/S [/P=<password>] [/D=<directory>]]\r\n")) << run.error;
    EXPECT_NE(std::string::npos, run.error.find("Exit codes: 0 installed")) << run.error;
    const std::string usage = run.error;

    Process p;
    ASSERT_TRUE(p.Start(Quote(scratch.Setup()) + " /?", scratch.Dir()));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitMessageBox(p, &box));
    EXPECT_EQ("Install", box.caption);
    EXPECT_EQ(0u, usage.find(box.text.substr(0, box.text.find_last_not_of("\r\n") + 1))) << box.text;
    EXPECT_GT(box.text.size(), usage.size() - 3) << box.text;
    ASSERT_TRUE(AnswerMessageBox(p, box, IDOK));
    DWORD code = 1;
    ASSERT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(0u, code);
    EXPECT_FALSE(DirExists(Default("E2E Flags 000")));
}

// ---------------------------------------------------------------- zaprem /S

TEST(UnattendedRemoval, ALogThatCannotBeReadExitsWithOne)
{
    const std::string dir = TempDir() + "\\unattended\\removal";
    RemoveTree(dir);
    ASSERT_TRUE(MakeDirs(dir));
    ASSERT_TRUE(WriteFileBytes(dir + "\\keep.txt", "kept"));
    const std::string cases[] = {dir + "\\no such\\install.log", "", dir};
    for (const std::string& log : cases) {
        SCOPED_TRACE("log \"" + log + "\"");
        QuietRun run = RunQuiet(Zaprem() + " /S " + log);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(1u, run.code);
        EXPECT_TRUE(run.shown.empty()) << run.Shown();
        // Says why on standard error, naming the log.
        EXPECT_EQ("The install log could not be read: " + log, run.error.substr(0, 35 + log.size())) << run.error;
        EXPECT_EQ(". Nothing was removed.\r\n", run.error.substr(run.error.size() - 24 < run.error.size() ? run.error.size() - 24 : 0))
            << run.error;
    }
    EXPECT_EQ("kept", Contents(dir + "\\keep.txt"));
    RemoveTree(dir);
}

// A removal of a sealed log that an earlier start left half done (its key's
// count says one line is undone) is finished by the quiet command, which says
// so in one line on standard error and exits with 0; a whole removal says
// nothing there.
TEST(UnattendedRemoval, AFinishedInterruptedRemovalSaysSoOnStandardError)
{
    const std::string d = ProgramFilesDir() + "\\Round Trip";
    Scratch scratch("resumed", {d, ProgramsFolder() + "\\Round Trip"}, {"Round Trip"});
    for (bool interrupted : {true, false}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "whole");
        ASSERT_TRUE(scratch.Prepare("pkg:roundtrip-setup.exe"));
        QuietRun install = scratch.Run(" /S");
        ASSERT_EQ(0u, install.code) << install.error;
        const std::string key = ProductKey("Round Trip");
        std::string check, quiet;
        ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "InstallLogSHA256", &check));
        ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "QuietUninstallString", &quiet));
        if (interrupted) {
            const std::string record = "1 " + check;
            HKEY k;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &k));
            RegSetValueExA(k, "RemovalProgress", 0, REG_SZ, (const BYTE*)record.c_str(), (DWORD)record.size() + 1);
            RegCloseKey(k);
        }
        QuietRun run = RunQuiet(quiet);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(0u, run.code);
        EXPECT_TRUE(run.shown.empty()) << run.Shown();
        EXPECT_EQ(interrupted ? "An interrupted removal of this application has been finished.\r\n" : "", run.error);
        EXPECT_FALSE(DirExists(d));
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, key));
    }
}

// Only "/S " with its space asks for the unattended removal: "/S" alone, or
// "/s <log>", is a log path like any other, and the removal asks first.
TEST(UnattendedRemoval, WithoutTheSwitchAndItsSpaceTheRemovalAsks)
{
    const std::string dir = TempDir() + "\\unattended\\asks";
    RemoveTree(dir);
    ASSERT_TRUE(MakeDirs(dir));
    const std::string log = dir + "\\install.log";
    ASSERT_TRUE(WriteFileBytes(log, "Application Asked 1.0\r\nCopyFile " + dir + "\\a.txt\r\n"));
    ASSERT_TRUE(WriteFileBytes(dir + "\\a.txt", "x"));
    const std::string tails[] = {" /S", " /s " + log};
    for (const std::string& tail : tails) {
        SCOPED_TRACE("command line tail \"" + tail + "\"");
        Process p;
        ASSERT_TRUE(p.Start(Zaprem() + tail));
        MessageBoxInfo box;
        ASSERT_TRUE(WaitMessageBox(p, &box));
        EXPECT_EQ(kConfirmText, box.text);
        EXPECT_EQ("Ondrix", box.caption);
        ASSERT_TRUE(AnswerMessageBox(p, box, IDNO));
        DWORD code = 1;
        ASSERT_TRUE(p.WaitExit(&code));
        EXPECT_EQ(0u, code);
    }
    EXPECT_TRUE(FileExists(log));
    EXPECT_TRUE(FileExists(dir + "\\a.txt"));
    RemoveTree(dir);
}

}  // namespace

// ---------------------------------------------------------------- transactions

// 1 when a rollback journal lies in the Windows directory.
bool JournalThere()
{
    WIN32_FIND_DATAA found;
    HANDLE journal = FindFirstFileA((WindowsDir() + "\\ZAP*.JNL").c_str(), &found);
    if (journal == INVALID_HANDLE_VALUE)
        return false;
    FindClose(journal);
    return true;
}

// An upgrade stopped at its k-th change (ONDRIX_STOP_AT: the process ends there
// as a kill ends it), for k across extraction and commit: the next start
// rolls it back and says so, leaving version 1 exactly as it was (or, stopped
// after its commit, finishes it: version 2 exactly); the
// upgrade run again installs what an undisturbed upgrade installs; removal
// leaves the machine as before the first installation, the user's own
// CONF.INI included.
void StopTheUpgradeAnywhere(const char* upgrade)
{
    const std::string dest = ProgramFilesDir() + "\\Round Trip Upgrade";
    Scratch one("upgrade-v1", {dest, ProgramsFolder() + "\\Round Trip Upgrade"}, {"Round Trip Upgrade"});
    Scratch two("upgrade-v2", {}, {});
    ASSERT_TRUE(one.Prepare("pkg:upgrade-v1-setup.exe"));
    ASSERT_TRUE(two.Prepare(upgrade));
    ASSERT_TRUE(MakeDirs(dest));
    ASSERT_TRUE(WriteFileBytes(dest + "\\CONF.INI", "the user's own conf"));
    const std::string remove = Zaprem() + " /S " + dest + "\\install.log";
    const char kRolledBack[] = "An interrupted installation of Round Trip Upgrade was rolled back.\r\n";
    const char kFinished[] = "An interrupted installation of Round Trip Upgrade was finished.\r\n";

    const Snapshot before = TakeSnapshot();
    ASSERT_EQ(0u, one.Run(" /S").code);
    const Snapshot first = TakeSnapshot();
    ASSERT_EQ(0u, two.Run(" /S").code);
    const Snapshot upgraded = TakeSnapshot();
    ASSERT_EQ(0u, RunQuiet(remove).code);
    ASSERT_EQ(0u, one.Run(" /S").code);

    int stopped = 0;
    for (int k = 1; k < 200; k += 2) {
        SCOPED_TRACE(testing::Message() << "stopped at change " << k);
        char number[16];
        snprintf(number, sizeof number, "%d", k);
        SetEnvironmentVariableA("ONDRIX_STOP_AT", number);
        QuietRun killed = two.Run(" /S");
        SetEnvironmentVariableA("ONDRIX_STOP_AT", nullptr);
        if (killed.code == 0)
            break;      // past the run's last change
        ASSERT_EQ(kPlatStopCode, killed.code);
        ++stopped;
        // A start that goes no further than the destination check: only
        // the recovery has run.
        const bool hadJournal = JournalThere();
        QuietRun recovery = two.Run(" /S /D=relative");
        EXPECT_EQ(5u, recovery.code);
        // Stopped before its journal was made, the run had changed nothing;
        // stopped after its commit, it is finished: version 2.
        const bool finished = recovery.error.find(kFinished) == 0;
        const std::string said = finished ? kFinished : kRolledBack;
        EXPECT_EQ(hadJournal ? 0u : std::string::npos, recovery.error.find(said)) << recovery.error;
        const Snapshot now = TakeSnapshot();
        std::vector<std::string> diff = Diff(finished ? upgraded : first, now);
        // Without a journal the stop came before the run's first change or
        // after its last.
        if (!hadJournal && !diff.empty())
            diff = Diff(upgraded, now);
        EXPECT_TRUE(diff.empty()) << "after the recovery, against version " << (finished ? 2 : 1) << ":\n"
                                  << Lines(diff);
        // Stopped and run again: the upgrade is whole.
        SetEnvironmentVariableA("ONDRIX_STOP_AT", number);
        two.Run(" /S");
        SetEnvironmentVariableA("ONDRIX_STOP_AT", nullptr);
        const bool journalAgain = JournalThere();
        QuietRun again = two.Run(" /S");
        EXPECT_EQ(0u, again.code);
        EXPECT_EQ(journalAgain ? 0u : std::string::npos, again.error.find("An interrupted installation of"))
            << again.error;
        diff = Diff(upgraded, TakeSnapshot());
        EXPECT_TRUE(diff.empty()) << "run again, against an undisturbed upgrade:\n" << Lines(diff);
        ASSERT_EQ(0u, RunQuiet(remove).code);
        std::vector<std::string> removed = Diff(before, TakeSnapshot());
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(LeftOnPurpose(before), removed) << "after removal:\n" << Lines(removed);
        EXPECT_EQ("the user's own conf", Contents(dest + "\\CONF.INI"));
        ASSERT_EQ(0u, one.Run(" /S").code);
    }
    EXPECT_GT(stopped, 10);
    RunQuiet(remove);
}

TEST(Transaction, AnUpgradeStoppedAnywhereIsRolledBackAtTheNextStart)
{
    StopTheUpgradeAnywhere("pkg:upgrade-v2-setup.exe");
}

// The same upgrade from a solid LZMA package: its files are staged from one
// stream, and a stop anywhere in it leaves version 1 or version 2 whole.
TEST(Transaction, ASolidUpgradeStoppedAnywhereIsRolledBackAtTheNextStart)
{
    StopTheUpgradeAnywhere("pkg:upgrade-v2-lzma-setup.exe");
}

// A held install.log: the upgrade cannot put its log in place, is rolled back
// with exit code 6, and version 1 stays whole.
TEST(Transaction, AHeldLogRollsTheUpgradeBack)
{
    const std::string dest = ProgramFilesDir() + "\\Round Trip Upgrade";
    Scratch one("upgrade-v1", {dest, ProgramsFolder() + "\\Round Trip Upgrade"}, {"Round Trip Upgrade"});
    Scratch two("upgrade-v2", {}, {});
    ASSERT_TRUE(one.Prepare("pkg:upgrade-v1-setup.exe"));
    ASSERT_TRUE(two.Prepare("pkg:upgrade-v2-setup.exe"));
    ASSERT_EQ(0u, one.Run(" /S").code);
    const Snapshot first = TakeSnapshot();
    HANDLE held = CreateFileA((dest + "\\install.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    QuietRun upgrade = two.Run(" /S");
    CloseHandle(held);
    EXPECT_EQ(6u, upgrade.code);
    EXPECT_NE(std::string::npos, upgrade.error.find("It was rolled back: nothing was changed.")) << upgrade.error;
    const std::vector<std::string> diff = Diff(first, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << "against version 1:\n" << Lines(diff);
    EXPECT_EQ(0u, RunQuiet(Zaprem() + " /S " + dest + "\\install.log").code);
}

// The progress window of the process (its caption is "Installing"), or null.
HWND ProgressWindowOf(const Process& p)
{
    for (HWND w : p.TopWindows()) {
        if (ClassOf(w) == "#32770" && TextOf(w) == "Installing")
            return w;
    }
    return nullptr;
}

// Cancel in the progress window while the upgrade's files are staged asks
// once: Yes rolls the upgrade back (version 1 exactly as it was, the user's
// CONF.INI included), the wizard says nothing was changed and the program
// exits with 10; No lets the upgrade finish.
TEST(Transaction, CancelWhileTheUpgradeIsStagedRollsItBackAndNoLetsItFinish)
{
    const std::string dest = ProgramFilesDir() + "\\Round Trip Upgrade";
    Scratch one("upgrade-v1", {dest, ProgramsFolder() + "\\Round Trip Upgrade"}, {"Round Trip Upgrade"});
    Scratch two("upgrade-v2-slow", {}, {});
    ASSERT_TRUE(one.Prepare("pkg:upgrade-v1-setup.exe"));
    ASSERT_TRUE(two.Prepare("pkg:upgrade-v2-slow-setup.exe"));
    ASSERT_TRUE(MakeDirs(dest));
    ASSERT_TRUE(WriteFileBytes(dest + "\\CONF.INI", "the user's own conf"));
    ASSERT_EQ(0u, one.Run(" /S").code);
    const Snapshot first = TakeSnapshot();
    ASSERT_TRUE(SkipWindowManagerWaits("setup.exe"));

    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        Process p;
        ASSERT_TRUE(p.Start(Quote(two.Setup()), two.Dir()));
        ASSERT_TRUE(NextThroughWizard(p, kReady));
        HWND progress = nullptr;
        ASSERT_TRUE(p.WaitFor([&]() { return (progress = ProgressWindowOf(p)) != nullptr &&
                                             IsControlEnabled(progress, IDCANCEL); },
                              "the progress window with its Cancel button"));
        ASSERT_TRUE(Click(progress, IDCANCEL));
        MessageBoxInfo question;
        ASSERT_TRUE(WaitMessageBox(p, &question));
        EXPECT_EQ("Do you want to cancel the installation? Nothing will be changed.", question.text);
        // Staging waits for the answer.
        EXPECT_FALSE(FileExists(dest + "\\many\\FILE60.TXT"));
        ASSERT_TRUE(AnswerMessageBox(p, question, answer));
        if (answer == IDYES) {
            MessageBoxInfo told;
            ASSERT_TRUE(WaitMessageBox(p, &told));
            EXPECT_EQ("The installation was cancelled. Nothing was changed.", told.text);
            ASSERT_TRUE(AnswerMessageBox(p, told, IDOK));
            DWORD code = 0;
            ASSERT_TRUE(p.WaitExit(&code));
            EXPECT_EQ(10u, code);
            EXPECT_FALSE(JournalThere());
            const std::vector<std::string> diff = Diff(first, TakeSnapshot());
            EXPECT_TRUE(diff.empty()) << "against version 1:\n" << Lines(diff);
        } else {
            ASSERT_TRUE(WaitPage(p, kCompleted));
            ASSERT_TRUE(Click(FindWizard(p), kIdNext));
            DWORD code = 1;
            ASSERT_TRUE(p.WaitExit(&code));
            EXPECT_EQ(0u, code);
            EXPECT_TRUE(FileExists(dest + "\\many\\FILE60.TXT"));
            EXPECT_TRUE(FileExists(dest + "\\NEW.TXT"));
            EXPECT_EQ("the user's own conf", Contents(dest + "\\CONF.bak"));
        }
    }
    ASSERT_EQ(0u, RunQuiet(Zaprem() + " /S " + dest + "\\install.log").code);
    EXPECT_EQ("the user's own conf", Contents(dest + "\\CONF.INI"));
}

// An upgrade that needs a directory where version 1 put a file of its own,
// and a file where it made a directory of its own files, replaces both in
// its commit; removal then leaves nothing. A user's file in such a
// directory is never removed: that row fails (exit code 3), the rest is
// installed. A stop anywhere in the upgrade is rolled back at the next start
// to version 1 exactly (or, past its commit, finished).
TEST(Transaction, AnUpgradeTurnsItsOwnFileIntoADirectoryAndItsDirectoryIntoAFile)
{
    const std::string dest = ProgramFilesDir() + "\\Round Trip Shapes";
    Scratch one("shape-v1", {dest}, {"Round Trip Shapes"});
    Scratch two("shape-v2", {}, {});
    ASSERT_TRUE(one.Prepare("pkg:shape-v1-setup.exe"));
    ASSERT_TRUE(two.Prepare("pkg:shape-v2-setup.exe"));
    const std::string remove = Zaprem() + " /S " + dest + "\\install.log";

    const Snapshot before = TakeSnapshot();
    ASSERT_EQ(0u, one.Run(" /S").code);
    const Snapshot first = TakeSnapshot();
    ASSERT_TRUE(DirExists(dest + "\\data"));
    QuietRun upgrade = two.Run(" /S");
    EXPECT_EQ(0u, upgrade.code) << upgrade.error;
    EXPECT_TRUE(FileExists(dest + "\\LIB\\CORE.DLL"));
    EXPECT_TRUE(FileExists(dest + "\\data"));
    EXPECT_FALSE(DirExists(dest + "\\data"));
    const Snapshot upgraded = TakeSnapshot();
    for (const std::string& name : ListDir(dest))
        EXPECT_NE(0u, Lower(name).find("zap")) << name;
    ASSERT_EQ(0u, RunQuiet(remove).code);
    std::vector<std::string> removed = Diff(before, TakeSnapshot());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(LeftOnPurpose(before), removed) << "after removal:\n" << Lines(removed);

    // The user's file in version 1's directory.
    ASSERT_EQ(0u, one.Run(" /S").code);
    ASSERT_TRUE(WriteFileBytes(dest + "\\data\\MINE.TXT", "the user's"));
    upgrade = two.Run(" /S");
    EXPECT_EQ(3u, upgrade.code);
    EXPECT_NE(std::string::npos, upgrade.error.find(dest + "\\data")) << upgrade.error;
    EXPECT_EQ("the user's", Contents(dest + "\\data\\MINE.TXT"));
    EXPECT_TRUE(FileExists(dest + "\\data\\A.TXT"));
    EXPECT_TRUE(FileExists(dest + "\\LIB\\CORE.DLL"));
    ASSERT_EQ(0u, RunQuiet(remove).code);
    EXPECT_EQ("the user's", Contents(dest + "\\data\\MINE.TXT"));
    RemoveTree(dest);

    ASSERT_EQ(0u, one.Run(" /S").code);
    int stopped = 0;
    for (int k = 1; k < 200; ++k) {
        SCOPED_TRACE(testing::Message() << "stopped at change " << k);
        char number[16];
        snprintf(number, sizeof number, "%d", k);
        SetEnvironmentVariableA("ONDRIX_STOP_AT", number);
        QuietRun killed = two.Run(" /S");
        SetEnvironmentVariableA("ONDRIX_STOP_AT", nullptr);
        if (killed.code == 0)
            break;
        ASSERT_EQ(kPlatStopCode, killed.code);
        ++stopped;
        QuietRun recovery = two.Run(" /S /D=relative");
        EXPECT_EQ(5u, recovery.code);
        const bool finished = recovery.error.find("was finished.") != std::string::npos;
        std::vector<std::string> diff = Diff(finished ? upgraded : first, TakeSnapshot());
        if (!finished && !diff.empty())
            diff = Diff(upgraded, TakeSnapshot());
        EXPECT_TRUE(diff.empty()) << "after the recovery:\n" << Lines(diff);
        if (Diff(first, TakeSnapshot()).empty())
            continue;
        ASSERT_EQ(0u, RunQuiet(remove).code);
        ASSERT_EQ(0u, one.Run(" /S").code);
    }
    EXPECT_GT(stopped, 10);
    RunQuiet(remove);
}

// A removal stopped half way is finished by the next setup.exe of the
// product before it installs, which says so on standard error; what is
// installed then is a whole installation, and its removal leaves the
// machine as before.
TEST(Transaction, SetupFinishesAnInterruptedRemovalFirst)
{
    const std::string dest = ProgramFilesDir() + "\\Round Trip Upgrade";
    Scratch one("upgrade-v1", {dest, ProgramsFolder() + "\\Round Trip Upgrade"}, {"Round Trip Upgrade"});
    ASSERT_TRUE(one.Prepare("pkg:upgrade-v1-setup.exe"));
    const std::string remove = Zaprem() + " /S " + dest + "\\install.log";
    const Snapshot before = TakeSnapshot();
    ASSERT_EQ(0u, one.Run(" /S").code);
    const Snapshot first = TakeSnapshot();

    SetEnvironmentVariableA("ONDRIX_STOP_AT", "6");
    QuietRun killed = RunQuiet(remove);
    SetEnvironmentVariableA("ONDRIX_STOP_AT", nullptr);
    ASSERT_EQ(kPlatStopCode, killed.code);
    ASSERT_FALSE(Diff(first, TakeSnapshot()).empty());

    QuietRun again = one.Run(" /S");
    EXPECT_EQ(0u, again.code);
    EXPECT_EQ("An interrupted removal of Round Trip Upgrade was finished.\r\n", again.error);
    std::vector<std::string> diff = Diff(first, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << "against a first installation:\n" << Lines(diff);
    ASSERT_EQ(0u, RunQuiet(remove).code);
    std::vector<std::string> removed = Diff(before, TakeSnapshot());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(LeftOnPurpose(before), removed) << "after removal:\n" << Lines(removed);
}
// ---------------------------------------------------------------- files in use

namespace {

// The list of renames and deletions the system carries out at its next start
// (REG_MULTI_SZ below HKLM), one entry per text; empty when there is none.
std::vector<std::string> PendingRenames()
{
    std::vector<std::string> texts;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return texts;
    std::vector<char> data(64 * 1024);
    DWORD type = 0, size = static_cast<DWORD>(data.size() - 2);
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, (BYTE*)data.data(), &size) ==
            ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
        data[size] = data[size + 1] = 0;
        for (const char* t = data.data(); t < data.data() + size; t += strlen(t) + 1)
            texts.push_back(t);
    }
    RegCloseKey(key);
    return texts;
}

bool Pending(const std::vector<std::string>& pending, const std::string& path)
{
    return std::find(pending.begin(), pending.end(), "\\??\\" + path) != pending.end();
}

// The file names of the directory that begin with prefix (ASCII case ignored).
std::vector<std::string> NamesIn(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (Lower(found.cFileName).compare(0, prefix.size(), Lower(prefix)) == 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// Wine's restart of the prefix: what waits for the next start is done.
void RestartPrefix()
{
    QuietRun restart = RunQuiet("wineboot.exe -r");
    EXPECT_TRUE(restart.ended);
}

// A program file of version 1 held open by this process during the upgrade
// to version 2 (the installer's look before the commit finds it); share:
// what the holder lets others do.
class HeldFile
{
public:
    HeldFile(const std::string& path, DWORD share)
        : m_handle(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~HeldFile() { Release(); }
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Release()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

class FilesInUse : public ::testing::Test
{
protected:
    FilesInUse()
        : m_dest(ProgramFilesDir() + "\\Round Trip Upgrade"),
          m_one("upgrade-v1", {m_dest, ProgramsFolder() + "\\Round Trip Upgrade"}, {"Round Trip Upgrade"}),
          m_two("upgrade-v2", {}, {})
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_one.Prepare("pkg:upgrade-v1-setup.exe"));
        ASSERT_TRUE(m_two.Prepare("pkg:upgrade-v2-setup.exe"));
        // An undisturbed upgrade first: what every upgrade must end in.
        ASSERT_EQ(0u, m_one.Run(" /S").code);
        ASSERT_EQ(0u, m_two.Run(" /S").code);
        m_upgraded = TakeSnapshot();
        m_newApp = Contents(App());
        ASSERT_EQ(0u, RunQuiet(Remove()).code);
        ASSERT_EQ(0u, m_one.Run(" /S").code);
        m_first = TakeSnapshot();
        m_oldApp = Contents(App());
        ASSERT_NE(m_oldApp, m_newApp);
    }
    void TearDown() override { RunQuiet(Remove()); }

    std::string App() const { return m_dest + "\\APP.EXE"; }
    std::string Remove() const { return Zaprem() + " /S " + m_dest + "\\install.log"; }
    // The wizard of version 2 driven to its ready page and Next pressed there.
    bool StartUpgradeWizard(Process& p)
    {
        if (!p.Start(Quote(m_two.Setup()), m_two.Dir()))
            return false;
        for (int page : {kWelcome, kDestination, kReady}) {
            WizardState s;
            if (!WaitPage(p, page, &s) || !Click(s.wizard, kIdNext))
                return false;
        }
        return true;
    }
    // The files-in-use window, once it is up.
    static HWND WaitInUseWindow(const Process& p)
    {
        HWND found = nullptr;
        p.WaitFor(
            [&]() {
                for (HWND w : p.TopWindows())
                    if (ClassOf(w) == "#32770" && Child(w, IDC_IN_USE_NAMES) && Sync(w))
                        found = w;
                return found != nullptr;
            },
            "the files-in-use window");
        return found;
    }
    std::string m_dest;
    Scratch m_one, m_two;
    Snapshot m_upgraded, m_first;
    std::string m_newApp, m_oldApp;
};

// Held without sharing: /S rolls the upgrade back with exit code 8 and says
// which file; /CLOSEAPPLICATIONS cannot help where the Restart Manager names
// no application (Wine's answers every question with an empty list).
TEST_F(FilesInUse, HeldFileRollsTheUnattendedUpgradeBack)
{
    for (const char* tail : {" /S", " /S /CLOSEAPPLICATIONS"}) {
        SCOPED_TRACE(tail);
        HeldFile held(App(), FILE_SHARE_READ);
        ASSERT_TRUE(held.Held());
        QuietRun upgrade = m_two.Run(tail);
        held.Release();
        EXPECT_EQ(8u, upgrade.code);
        EXPECT_TRUE(upgrade.shown.empty()) << upgrade.Shown();
        EXPECT_NE(std::string::npos, upgrade.error.find("files it replaces are in use (" + App() + ")")) << upgrade.error;
        EXPECT_NE(std::string::npos, upgrade.error.find("It was rolled back: nothing was changed.")) << upgrade.error;
        const std::vector<std::string> diff = Diff(m_first, TakeSnapshot());
        EXPECT_TRUE(diff.empty()) << "against version 1:\n" << Lines(diff);
        EXPECT_EQ(m_oldApp, Contents(App()));
    }
}

// The wizard's window lists the held file (Wine's Restart Manager names no
// application, so there is nothing it could close: no Close button); Retry
// after the holder let go installs version 2 whole.
TEST_F(FilesInUse, WizardListsTheHeldFileAndRetrySucceedsOnceItIsFree)
{
    HeldFile held(App(), FILE_SHARE_READ);
    ASSERT_TRUE(held.Held());
    Process p;
    ASSERT_TRUE(StartUpgradeWizard(p));
    HWND window = WaitInUseWindow(p);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(App() + "\r\n", GetText(window, IDC_IN_USE_NAMES));
    EXPECT_NE(std::string::npos, GetText(window, IDC_IN_USE_TEXT).find("in use by other programs"));
    EXPECT_FALSE(IsControlVisible(window, IDC_IN_USE_CLOSE));
    EXPECT_TRUE(IsControlVisible(window, IDOK));
    // Retry while it is still held: the window comes back.
    ASSERT_TRUE(Click(window, IDOK));
    ASSERT_TRUE(p.WaitFor([&]() { return !IsWindow(window); }, "the window to close"));
    window = WaitInUseWindow(p);
    ASSERT_NE(nullptr, window);
    held.Release();
    ASSERT_TRUE(Click(window, IDOK));
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kCompleted, &s));
    EXPECT_EQ(std::string::npos, GetText(s.page, IDC_PAGE_TEXT1).find("restart")) << GetText(s.page, IDC_PAGE_TEXT1);
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    DWORD code = 1;
    ASSERT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(0u, code);
    const std::vector<std::string> diff = Diff(m_upgraded, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << "against an undisturbed upgrade:\n" << Lines(diff);
}

// Cancel in the window rolls the run back: version 1 stays whole, and the
// wizard's run ends with exit code 10.
TEST_F(FilesInUse, WizardCancelLeavesVersionOneWhole)
{
    HeldFile held(App(), FILE_SHARE_READ);
    ASSERT_TRUE(held.Held());
    Process p;
    ASSERT_TRUE(StartUpgradeWizard(p));
    HWND window = WaitInUseWindow(p);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(Click(window, IDCANCEL));
    DWORD code = 0;
    ASSERT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(10u, code);
    held.Release();
    const std::vector<std::string> diff = Diff(m_first, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << "against version 1:\n" << Lines(diff);
    EXPECT_EQ(m_oldApp, Contents(App()));
}

// Held by a handle that shares deletion (as a running program's image may be
// renamed): the commit renames it aside in its own directory, puts version
// 2's file in its place and leaves the old one to the system's next start;
// /S says a restart finishes the installation (exit code 9). After Wine's
// restart of the prefix the old file is gone and the installation is the
// undisturbed upgrade's.
TEST_F(FilesInUse, HeldFileThatMayBeRenamedIsReplacedAndDeletedAtTheRestart)
{
    HeldFile held(App(), FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(held.Held());
    QuietRun upgrade = m_two.Run(" /S");
    EXPECT_EQ(9u, upgrade.code) << upgrade.error;
    EXPECT_EQ("A restart of the computer finishes the installation.\r\n", upgrade.error);
    EXPECT_EQ(m_newApp, Contents(App()));
    const std::vector<std::string> aside = NamesIn(m_dest, "zap");
    ASSERT_EQ(1u, aside.size());
    const std::string old = m_dest + "\\" + aside[0];
    EXPECT_EQ(m_oldApp, Contents(old));
    EXPECT_TRUE(Pending(PendingRenames(), old)) << Lines(PendingRenames());
    held.Release();
    RestartPrefix();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(old.c_str()));
    EXPECT_FALSE(Pending(PendingRenames(), old));
    const std::vector<std::string> diff = Diff(m_upgraded, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << "against an undisturbed upgrade:\n" << Lines(diff);
}

// The same through the wizard: no window asks (nothing blocks the commit),
// the completed page says in one sentence that a restart finishes the
// installation, and the run ends with exit code 9.
TEST_F(FilesInUse, WizardSaysARestartFinishesTheInstallation)
{
    HeldFile held(App(), FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(held.Held());
    Process p;
    ASSERT_TRUE(StartUpgradeWizard(p));
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kCompleted, &s));
    EXPECT_EQ("Round Trip Upgrade 2.0 has been successfully installed. A restart of the computer finishes the "
              "installation.",
              GetText(s.page, IDC_PAGE_TEXT1));
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    DWORD code = 0;
    ASSERT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(9u, code);
    EXPECT_EQ(m_newApp, Contents(App()));
    held.Release();
    RestartPrefix();
    EXPECT_TRUE(NamesIn(m_dest, "zap").empty());
}

// zaprem /S with a program file held: it is renamed aside (when its holder
// shares deletion) or left under its name, and deleted with the product's
// directory at the restart; the rest goes now, and the exit code 9 and the
// line on standard error say that a restart finishes the removal.
TEST_F(FilesInUse, ZapremLeavesAHeldFileAndItsDirectoryToTheRestart)
{
    struct Case
    {
        const char* name;
        DWORD share;
        bool renamed;
    };
    for (const Case& c : {Case{"shares deletion", FILE_SHARE_READ | FILE_SHARE_DELETE, true},
                          Case{"shares nothing but reading", FILE_SHARE_READ, false}}) {
        SCOPED_TRACE(c.name);
        HeldFile held(App(), c.share);
        ASSERT_TRUE(held.Held());
        QuietRun removal = RunQuiet(Remove());
        EXPECT_EQ(9u, removal.code) << removal.error;
        EXPECT_EQ("A restart of the computer finishes the removal.\r\n", removal.error);
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("Round Trip Upgrade")));
        const std::vector<std::string> pending = PendingRenames();
        const std::vector<std::string> aside = NamesIn(m_dest, "zap");
        if (c.renamed) {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(App().c_str()));
            ASSERT_EQ(1u, aside.size());
            EXPECT_TRUE(Pending(pending, m_dest + "\\" + aside[0])) << Lines(pending);
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(Pending(pending, App())) << Lines(pending);
        }
        EXPECT_TRUE(Pending(pending, m_dest)) << Lines(pending);
        held.Release();
        RestartPrefix();
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(m_dest.c_str()));
        ASSERT_EQ(0u, m_one.Run(" /S").code);
    }
}

}  // namespace
