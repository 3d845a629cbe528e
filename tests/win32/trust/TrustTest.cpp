// What an installation trusts, tried from outside with the real programs:
// a reinstallation over a forged log, links in the destination (Unix symbolic
// links stand for junctions under Wine; RunTrust.cmake makes them), rows that
// Windows takes for one file, a file two products share, and relative targets.
// Every run is unattended (/S); standard error is read from a file.
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gd;

namespace {

const char kPackages[] = TRUST_PACKAGES;
const std::string kRoot = "C:\\trust";
const char kSharedKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kUserFile[] = "not the product's\r\n";
const char kLeftAlone[] = "zaprem: left alone, the path leads elsewhere through a link or junction: ";

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe", "zaprem.exe"}));

struct QuietRun
{
    DWORD code = 0xdead;
    std::string error;      // standard error
};

// Runs commandLine (exactly) in dir, standard error into a file, and waits.
QuietRun RunQuiet(const std::string& commandLine, const std::string& dir)
{
    QuietRun run;
    // A file of its own for each run: a helper process that Wine starts may
    // inherit the handle and keep it open for a while.
    static int runs = 0;
    const std::string errorPath = TempDir() + "\\trust-stderr-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(++runs) + ".txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE error = CreateFileA(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << errorPath << " (" << GetLastError() << ")";
        return run;
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = error;
    PROCESS_INFORMATION pi = {};
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    const BOOL started =
        CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si, &pi);
    CloseHandle(error);
    if (!started) {
        ADD_FAILURE() << "CreateProcessA failed (" << GetLastError() << "): " << commandLine;
        return run;
    }
    CloseHandle(pi.hThread);
    if (WaitForSingleObject(pi.hProcess, kWaitMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "still running after " << kWaitMs << " ms: " << commandLine;
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    GetExitCodeProcess(pi.hProcess, &run.code);
    CloseHandle(pi.hProcess);
    ReadFileBytes(errorPath, &run.error);
    DeleteFileA(errorPath.c_str());
    return run;
}

std::string Contents(const std::string& path)
{
    std::string s;
    return ReadFileBytes(path, &s) ? s : "<no file " + path + ">";
}

// setup.exe /S of one of RunTrust.cmake's installers, started in dir (which
// holds no install.1).
QuietRun Install(const std::string& name, const std::string& dir = kRoot)
{
    return RunQuiet(Quote(std::string(kPackages) + "\\" + name + "-setup.exe") + " /S", dir);
}

QuietRun Remove(const std::string& destination, const std::string& dir = kRoot)
{
    return RunQuiet(WindowsDir() + "\\zaprem.exe /S " + destination + "\\install.log", dir);
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------- links

// First run: the installation whose directory a user then replaces by a link.
TEST(Links, InstalledBeforeTheLinkIsMade)
{
    const QuietRun run = Install("links");
    EXPECT_EQ(0u, run.code) << run.error;
    EXPECT_TRUE(FileExists(kRoot + "\\links\\sub\\victim.txt"));
}

// Second run: the log is the one the installation sealed, and it names
// C:\trust\links\sub\victim.txt, which now leads to C:\trust\outside.
TEST(Links, RemovalAfterTheLinkLeavesWhatItLeadsTo)
{
    const QuietRun run = Remove(kRoot + "\\links");
    EXPECT_EQ(0u, run.code) << run.error;
    EXPECT_EQ(kUserFile, Contents(kRoot + "\\outside\\victim.txt"));
    EXPECT_FALSE(FileExists(kRoot + "\\links\\own.txt"));
    EXPECT_TRUE(Has(run.error, kLeftAlone + kRoot + "\\links\\sub\\victim.txt\r\n")) << run.error;
    EXPECT_TRUE(Has(run.error, kLeftAlone + kRoot + "\\links\\sub\r\n")) << run.error;
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("Trust Links")));
}

}  // namespace
