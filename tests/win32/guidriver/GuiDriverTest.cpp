// The GUI driver against a small dialog program of its own (TestDialog), so
// that the driver is known to work before it drives the installer.
#include "GuiDriver.h"

#include <gtest/gtest.h>

#include <string>

using namespace gd;

namespace {

std::string TestDialogExe()
{
    return WinePath(TEST_DIALOG_EXE);
}

// A fatal failure in a global environment's SetUp makes gtest skip the tests, so if this setting
// cannot be made, no test runs without it.
struct Unmanaged : ::testing::Environment
{
    void SetUp() override { ASSERT_TRUE(SkipWindowManagerWaits("guidriver_dialog.exe")); }
};
// The constant exists for its initializer, which registers the environment before main can reach
// RUN_ALL_TESTS. gtest takes ownership of the object, so nothing here may delete it.
const auto* const kUnmanaged = ::testing::AddGlobalTestEnvironment(new Unmanaged);

// Starts the test dialog and waits for its first page.
bool StartDialog(Process& p, const std::string& args = "", const std::string& dir = "")
{
    // The path is quoted and the arguments follow after one space; with no arguments nothing is
    // appended, not even the space.
    std::string cmd = Quote(TestDialogExe()) + (args.empty() ? "" : " " + args);
    return p.Start(cmd, dir) && WaitPage(p, kWelcome);
}

TEST(GuiDriver, StartsWithTheExactCommandLineInTheGivenDirectory)
{
    std::string dir = TempDir() + "\\gd cwd";
    ASSERT_TRUE(MakeDirs(dir));
    Process p;
    // The two spaces and the inner quotes are deliberate. Static 300 shows what GetCommandLineA
    // returned, so a driver that split and rejoined the arguments would fail the comparison below.
    std::string cmd = Quote(TestDialogExe()) + "  one \"two three\"";
    ASSERT_TRUE(p.Start(cmd, dir));
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kWelcome, &s));
    EXPECT_EQ(GetText(s.wizard, 300), cmd);
    EXPECT_EQ(GetText(s.wizard, 301), dir);
    EXPECT_EQ(s.caption, "Driver Test");
    EXPECT_EQ(s.nextText, "&Next >");
    EXPECT_FALSE(s.backEnabled);
    EXPECT_TRUE(s.nextEnabled);
    EXPECT_TRUE(s.cancelEnabled);
    EXPECT_EQ(GetText(s.page, kIdPageTitle), "Welcome !");
    // The program goes first: Windows does not remove a directory that is a running process's
    // current directory.
    p.Kill();
    RemoveTree(dir);
}

TEST(GuiDriver, ReadsAndAnswersAMessageBox)
{
    Process p;
    ASSERT_TRUE(StartDialog(p));
    HWND wizard = FindWizard(p);
    // The dialog handles this click by opening a modal box and stays in that handler until the box
    // is answered. Click therefore has to return before the handler does, or the next wait would
    // not be reached.
    ASSERT_TRUE(Click(wizard, kIdNext));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitMessageBox(p, &box));
    EXPECT_EQ(box.caption, "Check");
    EXPECT_EQ(box.text, "Tick the box first.");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    // While the box is up the wizard is not usable.
    EXPECT_FALSE(IsWindowEnabled(wizard));
    ASSERT_TRUE(AnswerMessageBox(p, box, IDOK));
    EXPECT_EQ(FindMessageBox(p), nullptr);
    WizardState s;
    // The warning leaves the dialog on page 0, so the same page is found again with Back still
    // disabled.
    ASSERT_TRUE(WaitPage(p, kWelcome, &s));
    EXPECT_FALSE(s.backEnabled);
    p.Kill();
}

TEST(GuiDriver, TicksABoxMovesBetweenPagesTypesAndReadsTheExitCode)
{
    Process p;
    ASSERT_TRUE(StartDialog(p));
    WizardState s = ReadWizard(p);
    EXPECT_FALSE(Click(s.wizard, kIdBack));   // disabled: refused
    EXPECT_EQ(GetCheck(s.page, 239), BST_UNCHECKED);
    ASSERT_TRUE(SetCheck(s.page, 239, true));
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    ASSERT_TRUE(WaitPage(p, kDestination, &s));
    EXPECT_TRUE(s.backEnabled);
    ASSERT_TRUE(Click(s.wizard, kIdBack));
    ASSERT_TRUE(WaitPage(p, kWelcome, &s));
    // Both pages are created once and merely hidden, so the tick survives the way there and back.
    // The next click relies on it: an unticked box would bring up the warning instead of page 1.
    EXPECT_EQ(GetCheck(s.page, 239), BST_CHECKED);
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    ASSERT_TRUE(WaitPage(p, kDestination, &s));
    // The dialog passes this text through atoi to EndDialog, and WinMain returns the result, so
    // "42" comes back as exit code 42.
    ASSERT_TRUE(SetText(s.page, 221, "42"));
    EXPECT_EQ(GetText(s.page, 221), "42");
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    DWORD code = 0;
    ASSERT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(p.Running());
}

TEST(GuiDriver, CancelQuestionAnsweredNoThenYes)
{
    Process p;
    ASSERT_TRUE(StartDialog(p));
    HWND wizard = FindWizard(p);
    ASSERT_TRUE(Click(wizard, kIdCancel));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitMessageBox(p, &box));
    EXPECT_EQ(box.text, "Quit the test ?");
    EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
    ASSERT_TRUE(AnswerMessageBox(p, box, IDNO));
    ASSERT_TRUE(WaitPage(p, kWelcome));
    EXPECT_TRUE(p.Running());
    ASSERT_TRUE(Click(wizard, kIdCancel));
    // The second question is a new window, so box must be filled again before it is answered.
    ASSERT_TRUE(WaitMessageBox(p, &box));
    ASSERT_TRUE(AnswerMessageBox(p, box, IDYES));
    DWORD code = 0;
    ASSERT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(code, 7u);
}

TEST(GuiDriver, AWaitThatRunsOutShowsTheScreen)
{
    Process p;
    ASSERT_TRUE(StartDialog(p));
    // The condition is never true, so the wait has to end by its limit. The program keeps running,
    // which leaves its windows there for Describe.
    EXPECT_FALSE(p.WaitFor([] { return false; }, "something that never comes", 200));
    std::string screen = p.Describe();
    EXPECT_NE(screen.find("class=#32770 id=0 text=\"Driver Test\" visible"), std::string::npos) << screen;
    EXPECT_NE(screen.find("class=Button id=102 text=\"&Next >\" visible"), std::string::npos) << screen;
    EXPECT_NE(screen.find("id=101 text=\"< &Back\" visible disabled"), std::string::npos) << screen;
    EXPECT_NE(screen.find("id=239 text=\"Accept\" visible unchecked"), std::string::npos) << screen;
    // The hidden page is not listed.
    EXPECT_EQ(screen.find("Select Destination Directory"), std::string::npos) << screen;
    p.Kill();
}

TEST(GuiDriver, AProgramThatHangsIsKilledWhenItsEndDoesNotCome)
{
    Process p;
    // The flag takes effect at Next on page 1, so the steps before that work as in a normal run.
    ASSERT_TRUE(StartDialog(p, "--hang"));
    WizardState s = ReadWizard(p);
    ASSERT_TRUE(SetCheck(s.page, 239, true));
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    ASSERT_TRUE(WaitPage(p, kDestination, &s));
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    // The hung program answers no message; the driver still returns.
    EXPECT_FALSE(WaitPage(p, kWelcome, nullptr, 500));
    DWORD code = 0;
    // WaitExit reports failure and also ends the process, which the next line checks; that is why
    // this test has no Kill of its own.
    EXPECT_FALSE(p.WaitExit(&code, 500));
    EXPECT_FALSE(p.Running());
}

TEST(GuiDriver, ReadsRegistryValues)
{
    const std::string key = "Software\\GuiDriverTest\\Sub";
    HKEY k;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &k), ERROR_SUCCESS);
    // sizeof counts the terminating zero, which REG_SZ data includes: 17 characters are stored as
    // 18 bytes. ReadRegString must report the size as 18 yet return the string without the zero.
    const char text[] = "C:\\x.exe C:\\y.log";
    ASSERT_EQ(RegSetValueExA(k, "Value", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_SUCCESS);
    RegCloseKey(k);
    std::string v;
    DWORD type = 0, size = 0;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "Value", &v, &type, &size));
    EXPECT_EQ(v, text);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, key), std::vector<std::string>{"Value"});
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, key, "Missing", &v));
    // The parent is named here, not the key that was written, so the deletion has to take the
    // subkey Sub along.
    EXPECT_TRUE(DeleteRegTree(HKEY_CURRENT_USER, "Software\\GuiDriverTest"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\GuiDriverTest"));
}

TEST(GuiDriver, ReadsShortcutsBack)
{
    std::string dir = TempDir() + "\\gd links";
    ASSERT_TRUE(MakeDirs(dir));
    std::string target = dir + "\\APP.EXE";
    ASSERT_TRUE(WriteFileBytes(target, "MZ"));
    ShortcutInfo in;
    in.target = target;
    in.arguments = "C:\\notes.txt /x";
    in.description = "My App";
    in.workDir = dir;
    in.iconPath = target;
    in.iconIndex = 0;
    ASSERT_TRUE(WriteShortcut(dir + "\\a.lnk", in));
    ShortcutInfo out;
    ASSERT_TRUE(ReadShortcut(dir + "\\a.lnk", &out));
    EXPECT_EQ(out.target, in.target);
    EXPECT_EQ(out.arguments, in.arguments);
    EXPECT_EQ(out.description, in.description);
    EXPECT_EQ(out.workDir, in.workDir);
    EXPECT_EQ(out.iconPath, in.iconPath);
    EXPECT_EQ(out.iconIndex, 0);

    // out still holds the icon path and arguments of a.lnk, so the empty results below also prove
    // that ReadShortcut overwrites old values. An empty icon path must not come back as the
    // target.
    in.iconPath.clear();
    in.arguments.clear();
    ASSERT_TRUE(WriteShortcut(dir + "\\b.lnk", in));
    ASSERT_TRUE(ReadShortcut(dir + "\\b.lnk", &out));
    EXPECT_EQ(out.iconPath, "");
    EXPECT_EQ(out.arguments, "");
    EXPECT_FALSE(ReadShortcut(dir + "\\missing.lnk", &out));
    EXPECT_TRUE(RemoveTree(dir));
    EXPECT_FALSE(DirExists(dir));
}

TEST(GuiDriver, ReadsFileBytesAndLocalDosTimes)
{
    std::string dir = TempDir() + "\\gd files";
    ASSERT_TRUE(MakeDirs(dir + "\\a\\b"));
    std::string path = dir + "\\a\\b\\f.bin";
    // The explicit length keeps the bytes after the embedded zero: 3 + 2 + 3 + 1 + 5 = 14; without
    // it the string would end after 8. The CR LF pair would show up any text-mode translation, the
    // zero any handling as a C string.
    std::string bytes("one\r\ntwo\0three", 14);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    std::string back;
    ASSERT_TRUE(ReadFileBytes(path, &back));
    EXPECT_EQ(back, bytes);
    // DOS times count seconds in steps of two, so the odd 9 is stored as 4 and reads back as 8;
    // hence the 05:06:08 expected below.
    ASSERT_TRUE(SetFileDosTime(path, DosDate(2021, 3, 4), DosTime(5, 6, 9)));
    WORD d = 0, t = 0;
    ASSERT_TRUE(GetFileDosTime(path, &d, &t));
    EXPECT_EQ(FormatDosStamp(d, t), FormatDosStamp(DosDate(2021, 3, 4), DosTime(5, 6, 8)));
    // Date, space and time take 10 + 1 + 8 = 19 characters; whatever the stamp has after them is
    // not compared.
    EXPECT_EQ(FormatDosStamp(DosDate(2021, 3, 4), DosTime(5, 6, 8)).substr(0, 19), "2021-03-04 05:06:08");
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(dir));
    EXPECT_TRUE(DirExists(dir));
    EXPECT_FALSE(ReadFileBytes(dir + "\\nothing", &back));
    EXPECT_TRUE(RemoveTree(dir));
}

}  // namespace
