// Signed installers, run as a user runs them: each of plain.exe (unsigned),
// signed.exe (zapack --sign) and after.exe (signed afterwards by
// osslsigncode) installs through the wizard and with /S, and every
// installation must be the unsigned one's: the same entries in the Program
// Files and Programs folders, the Windows directory and the Uninstall key,
// and the same install log. A signed installer with one package byte
// flipped is refused. The ZAPREM.EXE that signed.exe installs is copied out
// for the script to verify.
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "Snapshot.h"
#include "Wizard.h"
#include "package/PackageLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gd;

namespace {

const char kWork[] = SIGNING_WORK;
const char kProduct[] = "Signed Product";

std::string Destination()
{
    return ProgramFilesDir() + "\\" + kProduct;
}

std::string Zaprem()
{
    return WindowsDir() + "\\ZAPREM.EXE";
}

void Clean()
{
    RemoveTree(Destination());
    RemoveTree(ProgramsFolder() + "\\" + kProduct);
    DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey(kProduct));
    DeleteFileA(Zaprem().c_str());
}

std::string Contents(const std::string& path)
{
    std::string s;
    return ReadFileBytes(path, &s) ? s : "<no file " + path + ">";
}

struct Installation
{
    std::vector<std::string> changes;   // against the machine before it
    std::string log;
    std::string zaprem;
};

// Installs one installer (copied into a scratch directory as setup.exe)
// through the wizard or with /S, records what changed, and cleans up.
Installation Install(const std::string& name, bool wizard)
{
    SCOPED_TRACE(name + (wizard ? " through the wizard" : " with /S"));
    Installation result;
    Clean();
    const std::string dir = TempDir() + "\\signing";
    RemoveTree(dir);
    MakeDirs(dir);
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(std::string(kWork) + "\\" + name, &bytes)) << name;
    EXPECT_TRUE(WriteFileBytes(dir + "\\setup.exe", bytes));
    const Snapshot before = TakeSnapshot();
    Process p;
    EXPECT_TRUE(p.Start(Quote(dir + "\\setup.exe") + (wizard ? "" : " /S"), dir));
    if (wizard) {
        const InstallRun run = DriveInstall(p);
        EXPECT_EQ("", run.trouble);
        EXPECT_FALSE(run.warned) << run.warning.text;
    }
    DWORD code = 0xdead;
    EXPECT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(0u, code);
    result.changes = Diff(before, TakeSnapshot());
    result.log = Contents(Destination() + "\\install.log");
    result.zaprem = Contents(Zaprem());
    Clean();
    RemoveTree(dir);
    return result;
}

const auto* const kReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe"}));

uint32_t Load32(const std::string& b, size_t at)
{
    return LoadLittleEndian32(reinterpret_cast<const uint8_t*>(b.data() + at));
}

class Signing : public ::testing::Test
{
protected:
    void TearDown() override { Clean(); }
};

TEST_F(Signing, SignedInstallersInstallWhatTheUnsignedOneInstalls)
{
    for (bool wizard : {false, true}) {
        const Installation plain = Install("plain.exe", wizard);
        ASSERT_FALSE(plain.changes.empty());
        ASSERT_NE(std::string::npos, plain.log.find("CopyFile " + Destination() + "\\APP.EXE"));
        for (const char* name : {"signed.exe", "after.exe", "signed-file.exe"}) {
            const Installation other = Install(name, wizard);
            EXPECT_EQ(plain.changes, other.changes) << name << (wizard ? " (wizard)" : " (/S)") << ":\n"
                                                    << Lines(other.changes);
            EXPECT_EQ(plain.log, other.log) << name;
            // zapack signs the uninstaller it packs; osslsigncode afterwards
            // signs only the installer.
            if (std::string(name) == "after.exe")
                EXPECT_EQ(plain.zaprem, other.zaprem);
            else
                EXPECT_NE(plain.zaprem, other.zaprem) << name << ": the installed uninstaller is not signed";
            if (std::string(name) == "signed.exe" && !wizard)
                EXPECT_TRUE(WriteFileBytes(std::string(kWork) + "\\installed-zaprem.exe", other.zaprem));
        }
    }
}

// An install.1 beside the installer: a signed one installs the package its
// signature covers and leaves the planted one alone; an unsigned one takes
// the file beside it first, as the package format has it.
TEST_F(Signing, ASignedInstallerIgnoresAPlantedPackageBesideIt)
{
    const std::string planted = ProgramFilesDir() + "\\Planted Product";
    std::string package;
    ASSERT_TRUE(ReadFileBytes(std::string(kWork) + "\\planted.1", &package));
    for (const char* name : {"signed.exe", "after.exe", "plain.exe"}) {
        SCOPED_TRACE(name);
        const bool isSigned = std::string(name) != "plain.exe";
        Clean();
        RemoveTree(planted);
        const std::string dir = TempDir() + "\\signing";
        RemoveTree(dir);
        MakeDirs(dir);
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(std::string(kWork) + "\\" + name, &bytes));
        ASSERT_TRUE(WriteFileBytes(dir + "\\setup.exe", bytes));
        ASSERT_TRUE(WriteFileBytes(dir + "\\install.1", package));
        Process p;
        ASSERT_TRUE(p.Start(Quote(dir + "\\setup.exe") + " /S", dir));
        DWORD code = 0xdead;
        EXPECT_TRUE(p.WaitExit(&code));
        EXPECT_EQ(0u, code);
        EXPECT_EQ(isSigned, FileExists(Destination() + "\\APP.EXE"));
        EXPECT_EQ(!isSigned, FileExists(planted + "\\PLANTED.EXE"));
        RemoveTree(planted);
        DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey("Planted Product"));
        RemoveTree(dir);
    }
}

TEST_F(Signing, SignedInstallerWithAFlippedPackageByteIsRefused)
{
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(std::string(kWork) + "\\signed.exe", &bytes));
    // A byte in the middle of the package: it lies between the start the
    // trailer gives and the trailer, which is right before the certificate
    // table that the PE header names.
    const size_t table = Load32(bytes, Load32(bytes, 0x3C) + 24 + 96 + 4 * 8);
    ASSERT_LT(table, bytes.size());
    const size_t start = Load32(bytes, table - 4);
    ASSERT_LT(start, table - 4);
    const size_t at = start + (table - 4 - start) / 2;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    ASSERT_TRUE(WriteFileBytes(std::string(kWork) + "\\flipped.exe", bytes));

    Clean();
    const std::string dir = TempDir() + "\\signing";
    MakeDirs(dir);
    ASSERT_TRUE(WriteFileBytes(dir + "\\setup.exe", bytes));
    const Snapshot before = TakeSnapshot();
    Process silent;
    ASSERT_TRUE(silent.Start(Quote(dir + "\\setup.exe") + " /S", dir));
    DWORD code = 0xdead;
    EXPECT_TRUE(silent.WaitExit(&code));
    EXPECT_EQ(1u, code);

    Process shown;
    ASSERT_TRUE(shown.Start(Quote(dir + "\\setup.exe"), dir));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitMessageBox(shown, &box));
    EXPECT_EQ("Install", box.caption);
    EXPECT_EQ("The installation package is damaged or incomplete. Please obtain a new copy of it.", box.text);
    EXPECT_EQ(nullptr, FindWizard(shown));
    AnswerMessageBox(shown, box, IDOK);
    EXPECT_TRUE(shown.WaitExit(&code));
    EXPECT_EQ(std::vector<std::string>(), Diff(before, TakeSnapshot()));
    RemoveTree(dir);
}

}  // namespace
