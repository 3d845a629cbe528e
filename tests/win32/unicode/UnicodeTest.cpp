// Names in any script, tried with the real programs under Wine. The programs
// and this test carry the same manifest, whose activeCodePage makes every A
// call take UTF-8: the names below are UTF-8 throughout. Every run is
// unattended (/S); standard error is read from a file.
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "QuietRun.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gd;

namespace {

const char kPackages[] = UNICODE_PACKAGES;
const char kStub[] = STUB_EXE;
const char kZaprem[] = ZAPREM_EXE;

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe", "zaprem.exe"}));

std::string Contents(const std::string& path)
{
    std::string s;
    return ReadFileBytes(path, &s) ? s : "<no file " + path + ">";
}

QuietRun Install(const std::string& name, const std::string& destination = "")
{
    std::string line = Quote(std::string(kPackages) + "\\" + name + "-setup.exe") + " /S";
    if (!destination.empty())
        line += " /D=" + destination;
    return RunQuiet(line);
}

QuietRun Remove(const std::string& log)
{
    return RunQuiet(WindowsDir() + "\\zaprem.exe /S " + log);
}

const std::string kGreek = "\xCE\xA4\xCE\xB1\xCE\xBB\xCE\xBB\xCF\x85 \xCE\xA9";       // Ταλλυ Ω
const std::string kCyrillic = "\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9";                      // Юрий
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";                  // 日本語
const std::string kDocument = "\xE6\x96\x87\xE6\x9B\xB8.txt";                          // 文書.txt
const std::string kShortcut = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE6\x9B\xB8";   // 日本語の文書
const char kOwn[] = "the product's own file\r\n";

}  // namespace

// Wine honours the manifest's activeCodePage: the programs (and this test,
// which carries the same manifest) run with UTF-8 as their ANSI code page.
TEST(CodePage, TheProgramsRunInUtf8)
{
    EXPECT_EQ(65001u, GetACP());
    std::string stub;
    ASSERT_TRUE(ReadFileBytes(WinePath(kStub), &stub));
    EXPECT_NE(std::string::npos, stub.find("<activeCodePage")) << "the stub's manifest";
    std::string zaprem;
    ASSERT_TRUE(ReadFileBytes(WinePath(kZaprem), &zaprem));
    EXPECT_NE(std::string::npos, zaprem.find("<activeCodePage")) << "zaprem's manifest";
}

// Greek product, Cyrillic destination, Japanese folder, file and shortcut:
// installed with those names, and removed without a trace.
TEST(Utf8Package, InstallsAndRemovesNamesInAnyScript)
{
    // The Cyrillic directory is there before (a user's own), so that the
    // removal leaves it as it found it.
    ASSERT_TRUE(MakeDirs(ProgramFilesDir() + "\\" + kCyrillic));
    const Snapshot before = TakeSnapshot();
    const std::string dest = ProgramFilesDir() + "\\" + kCyrillic + "\\" + kGreek;
    const QuietRun run = Install("utf8", dest);
    ASSERT_EQ(0u, run.code) << run.error;

    EXPECT_EQ(kOwn, Contents(dest + "\\" + kJapanese + "\\" + kDocument));
    EXPECT_EQ(kOwn, Contents(dest + "\\\xCE\xA9mega.txt"));
    std::string name;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey(kGreek), "DisplayName", &name));
    EXPECT_EQ(kGreek + " 1.0", name);
    std::string publisher;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey(kGreek), "Publisher", &publisher));
    EXPECT_EQ("\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", publisher);
    ShortcutInfo link;
    const std::string lnk = ProgramsFolder() + "\\" + kGreek + "\\" + kShortcut + ".lnk";
    ASSERT_TRUE(ReadShortcut(lnk, &link)) << lnk;
    EXPECT_EQ(dest + "\\" + kJapanese + "\\" + kDocument, link.target);

    // The log is UTF-8, line for line.
    const std::string log = Contents(dest + "\\install.log");
    EXPECT_NE(std::string::npos, log.find("Application " + kGreek + " 1.0\r\n")) << log;
    EXPECT_NE(std::string::npos, log.find("CopyFile " + dest + "\\" + kJapanese + "\\" + kDocument + "\r\n")) << log;
    EXPECT_NE(std::string::npos, log.find("CreateObject " + kGreek + "\\" + kShortcut + ".lnk\r\n")) << log;

    const QuietRun removed = Remove(dest + "\\install.log");
    EXPECT_EQ(0u, removed.code) << removed.error;
    EXPECT_EQ(LeftOnPurpose(before), Diff(before, TakeSnapshot())) << Lines(Diff(before, TakeSnapshot()));
    RemoveTree(ProgramFilesDir() + "\\" + kCyrillic);
}

// A package in Windows-1252 installs the names it always did, and its log
// keeps its Windows-1252 bytes (the uninstaller reads them back).
TEST(Windows1252Package, InstallsTheSameNamesAndLog)
{
    const Snapshot before = TakeSnapshot();
    const QuietRun run = Install("latin");
    ASSERT_EQ(0u, run.code) << run.error;
    const std::string dest = ProgramFilesDir() + "\\Caf\xC3\xA9";         // Café, named in UTF-8 here
    EXPECT_EQ(kOwn, Contents(dest + "\\\xC3\x89t\xC3\xA9\\d\xC3\xA9j\xC3\xA0.txt"));
    std::string name;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey("Caf\xC3\xA9 Cr\xC3\xA8me"), "DisplayName", &name));
    EXPECT_EQ("Caf\xC3\xA9 Cr\xC3\xA8me 1.0", name);
    EXPECT_TRUE(FileExists(ProgramsFolder() + "\\Caf\xC3\xA9 Cr\xC3\xA8me\\D\xC3\xA9j\xC3\xA0 vu.lnk"));

    // The whole log, as the installer wrote it before it ran in UTF-8.
    const std::string pf1252 = ProgramFilesDir();   // ASCII in the test prefix
    const std::string expected = "Application Caf\xE9 Cr\xE8me 1.0\r\n"
                                 "CreateObject Caf\xE9 Cr\xE8me\\D\xE9j\xE0 vu.lnk\r\n"
                                 "CreateFolder Caf\xE9 Cr\xE8me\r\n"
                                 "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Caf\xE9 Cr\xE8me\r\n"
                                 "CopyFile " + pf1252 + "\\Caf\xE9\\\xC9t\xE9\\d\xE9j\xE0.txt\r\n"
                                 "CreateFolder " + pf1252 + "\\Caf\xE9\\\xC9t\xE9\r\n"
                                 "CreateFolder " + pf1252 + "\\Caf\xE9\r\n";
    EXPECT_EQ(expected, Contents(dest + "\\install.log"));

    const QuietRun removed = Remove(dest + "\\install.log");
    EXPECT_EQ(0u, removed.code) << removed.error;
    EXPECT_EQ(LeftOnPurpose(before), Diff(before, TakeSnapshot())) << Lines(Diff(before, TakeSnapshot()));
}

// A log written by hand in Windows-1252, which no Uninstall key checks: its
// lines are read as Windows-1252 and the names they mean are removed.
TEST(HandWrittenLog, Windows1252LinesAreRemoved)
{
    const std::string dir = TempDir() + "\\ansi-log";
    const std::string utf8Dir = dir + "\\Caf\xC3\xA9";
    ASSERT_TRUE(MakeDirs(utf8Dir));
    ASSERT_TRUE(WriteFileBytes(utf8Dir + "\\cr\xC3\xA8me.txt", "by hand\r\n"));
    ASSERT_TRUE(WriteFileBytes(dir + "\\plain.txt", "by hand\r\n"));
    const std::string log = dir + "\\install.log";
    ASSERT_TRUE(WriteFileBytes(log, "Application Caf\xE9 1.0\r\n"
                                    "CopyFile " + dir + "\\Caf\xE9\\cr\xE8me.txt\r\n"
                                    "CopyFile " + dir + "\\plain.txt\r\n"
                                    "CreateFolder " + dir + "\\Caf\xE9\r\n"));
    const QuietRun removed = Remove(log);
    EXPECT_EQ(0u, removed.code) << removed.error;
    EXPECT_FALSE(FileExists(utf8Dir + "\\cr\xC3\xA8me.txt"));
    EXPECT_FALSE(FileExists(dir + "\\plain.txt"));
    EXPECT_FALSE(DirExists(utf8Dir));
    RemoveTree(dir);
}
