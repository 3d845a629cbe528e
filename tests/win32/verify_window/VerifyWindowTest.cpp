// The window of a long package check: a stub that pauses 1.5 s after each
// 256 KiB chunk checks large.1 (two chunks), so its window must appear with
// "Verifying the installation package" and 95%, and give way to the wizard.
// The real stub checks the same package too fast for any window.
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "Wizard.h"

#include "stub/resource.h"

#include <gtest/gtest.h>

#include <string>

using namespace gd;

namespace {

const char kHostBuild[] = ONDRIX_HOST_BUILD;

const auto* const kReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"stub.exe"}));

// A window's text as the system keeps it. The stub pumps no messages while
// it checks, so WM_GETTEXT would wait for the check to end.
std::string StoredText(HWND hwnd)
{
    wchar_t text[128] = L"";
    InternalGetWindowText(hwnd, text, 128);
    char narrow[128] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

// A dialog of the process with the verifying text.
HWND FindVerifyWindow(const Process& p)
{
    for (HWND w : p.TopWindows()) {
        HWND text = GetDlgItem(w, IDC_VERIFY_TEXT);
        if (ClassOf(w) == "#32770" && text != nullptr && StoredText(text) == "Verifying the installation package")
            return w;
    }
    return nullptr;
}

std::string Prepare(const std::string& stubPath)
{
    const std::string dir = TempDir() + "\\verify-window";
    RemoveTree(dir);
    MakeDirs(dir);
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(WinePath(stubPath), &bytes));
    EXPECT_TRUE(WriteFileBytes(dir + "\\stub.exe", bytes));
    EXPECT_TRUE(ReadFileBytes(std::string(kHostBuild) + "\\fixtures\\large.1", &bytes));
    EXPECT_GT(bytes.size(), 256u * 1024u);
    EXPECT_TRUE(WriteFileBytes(dir + "\\install.1", bytes));
    return dir;
}

TEST(VerifyWindow, ALongCheckShowsItsWindowThenTheWizard)
{
    const std::string dir = Prepare(STUB_SLOWCHECK_EXE);
    Process p;
    ASSERT_TRUE(p.Start(Quote(dir + "\\stub.exe"), dir));
    HWND window = nullptr;
    ASSERT_TRUE(p.WaitFor([&] { return (window = FindVerifyWindow(p)) != nullptr; }, "the verifying window"));
    EXPECT_EQ("Install", StoredText(window));
    // The first chunk is 256 KiB of the package's 273163 bytes before its block.
    EXPECT_TRUE(p.WaitFor([&] { return StoredText(GetDlgItem(window, IDC_VERIFY_PERCENT)) == "95%"; },
                          "95% in the verifying window"));
    EXPECT_EQ(nullptr, FindWizard(p));
    ASSERT_TRUE(WaitPage(p, kWelcome));
    EXPECT_EQ(nullptr, FindVerifyWindow(p));
    EXPECT_TRUE(CancelYes(p));
    RemoveTree(dir);
}

TEST(VerifyWindow, AQuickCheckShowsNone)
{
    const std::string dir = Prepare(STUB_EXE);
    Process p;
    ASSERT_TRUE(p.Start(Quote(dir + "\\stub.exe"), dir));
    bool seen = false;
    ASSERT_TRUE(p.WaitFor([&] {
        seen = seen || FindVerifyWindow(p) != nullptr;
        return FindWizard(p) != nullptr;
    }, "the wizard"));
    EXPECT_FALSE(seen);
    EXPECT_TRUE(CancelYes(p));
    RemoveTree(dir);
}

}  // namespace
