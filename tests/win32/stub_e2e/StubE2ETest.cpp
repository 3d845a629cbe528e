// End-to-end tests of the installer stub: real installations in the test
// prefix, driven through the wizard's windows from outside the process.
//
// Each case copies stub.exe and one fixture package (as install.1) into a
// scratch directory and runs the stub there; one case builds a real
// self-extracting installer. Every case removes what an installation leaves
// (destination, uninstall key, ZAPREM.EXE, Programs folder entries) before and
// after it runs.
#include "E2ePassword.h"
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "Security.h"
#include "Snapshot.h"
#include "Wizard.h"

#include "stub/FailureText.h"
#include "stub/resource.h"

#include <gtest/gtest.h>

#include <ctype.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace gd;

namespace {

// ---------------------------------------------------------------- fixtures

const char kHostBuild[] = ONDRIX_HOST_BUILD;
// The damage test compares this with the message box text character for character, so any change
// of the stub's wording has to be repeated here.
const char kDamaged[] =
    "The installation package is damaged or incomplete. Please obtain a new copy of it.";
// Texts as the package stores them (CR LF line ends).
const char kReadmeText[] = "Read me first.\r\nThis is the readme of the e2e package.\r\n";
const char kLicenceText[] = "LICENCE TERMS\r\nYou may test this product.\r\n";
// The stamp of every body in the fixtures.
const WORD kEntryDate = 0x576E;   // 2023-11-14
// DOS stamps pack the day into the low five bits of the date and count seconds in units of two.
// One less in the date is therefore 13 November, and one more in the time is 22:13:22;
// OverwriteModes makes its older and newer files with exactly these steps.
const WORD kEntryTime = 0xB1AA;   // 22:13:20

// The prefix only marks which directory is meant and is cut off before the path is built. "full.1"
// becomes fixtures\e2e\full.1 below the host build, while "../large.1" becomes fixtures\large.1.
std::string FixturePath(const std::string& name)
{
    // "../NAME" is one of the shared fixtures beside the e2e ones.
    if (name.compare(0, 3, "../") == 0)
        return std::string(kHostBuild) + "\\fixtures\\" + name.substr(3);
    return std::string(kHostBuild) + "\\fixtures\\e2e\\" + name;
}

std::string StubPath()
{
    return WinePath(STUB_EXE);
}

// The last line gets its CR LF as well, so {"a", "b"} gives "a\r\nb\r\n" and an empty list gives
// an empty string. Comparisons with a whole install.log depend on that final line end.
std::string Join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\r\n";
    return s;
}

// A missing file yields a marker with its path instead of a test failure here. The comparison in
// the calling test then fails and prints which file was absent.
std::string Stamp(const std::string& path)
{
    WORD d = 0, t = 0;
    if (!GetFileDosTime(path, &d, &t))
        return "<no file " + path + ">";
    return FormatDosStamp(d, t);
}

std::string Contents(const std::string& path)
{
    return FileBytes(path, "<no file " + path + ">");
}

// Made by the same FormatDosStamp that Stamp uses, so the tests compare two texts of one format
// and need not know what that format looks like.
const std::string kEntryStamp = FormatDosStamp(kEntryDate, kEntryTime);

// ---------------------------------------------------------------- one case

// The scratch directory of one run and everything an installation of one
// product may leave; all of it is removed on construction and destruction.
class Case
{
public:
    // The product names the uninstall key to delete, and the menu folder a folder below Programs;
    // leave the latter empty for a package without one. Since construction wipes the destination,
    // a test that wants files already there must write them after it has made its Case.
    Case(const std::string& name, const std::string& product, const std::string& destination,
         const std::string& menuFolder = "")
        : m_scratch(TempDir() + "\\stub_e2e\\" + name), m_product(product), m_menuFolder(menuFolder)
    {
        // The destination has to be in the list before Clean runs, or the leavings of an earlier,
        // interrupted run would survive into this one.
        m_dirs.push_back(destination);
        Clean();
        // Clean removes the scratch directory itself, so it can only be made afterwards.
        MakeDirs(m_scratch);
    }
    // Runs as well when an ASSERT leaves the test early, so a wizard still on screen is ended and
    // a half-finished installation is removed before the next case.
    ~Case()
    {
        // The process must be gone before Clean, because Windows does not delete the image of a
        // running program. Leaving this to the member's own destructor would be too late: members
        // are destroyed after this body has finished.
        m_process.Kill();
        Clean();
    }
    // For directories outside the destination given to the constructor, such as the parent of an
    // edited one. The tree goes at once and again in the destructor, so call this before the stub
    // is started.
    void AlsoRemove(const std::string& dir) { m_dirs.push_back(dir); RemoveTree(dir); }

    // stub.exe and the package as install.1, side by side.
    bool Prepare(const std::string& fixture)
    {
        std::string package;
        // The failure is recorded here with the full path, because the ASSERT_TRUE around the call
        // in the tests would report no more than a false result.
        if (!ReadFileBytes(FixturePath(fixture), &package)) {
            ADD_FAILURE() << "fixture missing: " << FixturePath(fixture);
            return false;
        }
        return PrepareWith(package);
    }
    // Takes the package as bytes, so a test can damage it or wrap it in an installer first. An
    // empty string means that no install.1 is written at all; the no_package case uses this.
    bool PrepareWith(const std::string& package)
    {
        std::string stub;
        if (!ReadFileBytes(StubPath(), &stub)) {
            ADD_FAILURE() << "stub missing: " << StubPath();
            return false;
        }
        return WriteFileBytes(m_scratch + "\\stub.exe", stub) &&
               (package.empty() || WriteFileBytes(m_scratch + "\\install.1", package));
    }
    bool Start(const std::string& exe = "stub.exe")
    {
        // Quoted because the path of the temporary directory may hold spaces, which would
        // otherwise split the command line after the first part of the path.
        return m_process.Start(Quote(m_scratch + "\\" + exe), m_scratch);
    }
    // Starts and waits for the welcome page.
    bool Open(const std::string& fixture)
    {
        // The order matters: both files must lie in the scratch directory before the stub looks
        // for its package. A failed step stops the chain, so nothing is started on an incomplete
        // directory.
        return Prepare(fixture) && Start() && WaitPage(m_process, kWelcome);
    }

    Process& P() { return m_process; }
    const std::string& Scratch() const { return m_scratch; }

private:
    // Results are ignored on purpose of the callers' needs: on the first call there is normally
    // nothing to remove, and after a cancelled run most of these places are empty too.
    void Clean()
    {
        for (const std::string& d : m_dirs)
            RemoveTree(d);
        RemoveTree(m_scratch);
        DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey(m_product));
        DeleteFileA((WindowsDir() + "\\ZAPREM.EXE").c_str());
        // Without this check an empty name would make the path "...\\" and the whole Programs
        // folder of the prefix would be removed.
        if (!m_menuFolder.empty())
            RemoveTree(ProgramsFolder() + "\\" + m_menuFolder);
    }

    Process m_process;
    std::string m_scratch;
    std::string m_product;
    std::string m_menuFolder;
    // The constructor's destination comes first, followed by whatever AlsoRemove adds; Clean goes
    // through them in that order.
    std::vector<std::string> m_dirs;
};

// ---------------------------------------------------------------- driving

// Answers the page in hand as a user who takes the defaults would: the
// right password, the licence accepted.
bool FillPage(Process& p, int page)
{
    // The window is looked up afresh for each call, so callers need no handle from an earlier
    // page.
    HWND pageWnd = VisiblePage(FindWizard(p));
    if (page == kPassword)
        return SetText(pageWnd, IDC_PASSWORD, kE2ePassword);
    if (page == kLicense)
        return SetCheck(pageWnd, IDC_ACCEPT_LICENSE, true);
    // The other pages need no input. The destination edit in particular keeps its text, which lets
    // a test type a path of its own and then go on through InstallThrough.
    return true;
}

// From the page shown now, Next through `pages` (each filled as the user
// would) and on to the completed page, installing on the way.
bool InstallThrough(Process& p, const std::vector<int>& pages)
{
    // The last page is only waited for, neither filled nor left. {kWelcome, kReadme, kLicense,
    // kDestination} thus presses Next three times and stops with the destination page in view. The
    // list must begin with the page shown now, name the pages in the package's own order and not
    // be empty, since back() needs an element.
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        if (!WaitPage(p, pages[i]) || !FillPage(p, pages[i]) || !Next(p))
            return false;
    }
    // When the list ends with kReady, kCompleted, the Next on the ready page starts the
    // installation, so this wait spans the whole copying. A run that ends in a warning box must
    // stop its list at kReady and use NextExpectingBox instead.
    return WaitPage(p, pages.back());
}

// The text of the password edit, which masks what is typed. Windows gives a
// masked edit's text to no other process, so the mask is lifted for the read
// and put back at once; an edit that does not mask says so instead.
std::string ReadPasswordEdit(HWND page)
{
    HWND edit = Child(page, IDC_PASSWORD);
    DWORD_PTR mask = 0;
    // The timeout of five seconds keeps a stub that no longer answers from hanging the test.
    // Failure comes back as a bracketed text, so the comparison in the test fails and shows the
    // reason.
    if (!edit || !SendMessageTimeoutA(edit, EM_GETPASSWORDCHAR, 0, 0, SMTO_NORMAL, 5000, &mask))
        return "<no password edit>";
    // Both the mask character and the style are asked for. Without this check an edit that shows
    // the password openly would pass, since its text could be read just as well.
    if (mask == 0 || !(GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD))
        return "<the password edit does not mask its text>";
    DWORD_PTR result = 0;
    SendMessageTimeoutA(edit, EM_SETPASSWORDCHAR, 0, 0, SMTO_NORMAL, 5000, &result);
    const std::string text = TextOf(edit);
    // Putting the mask back matters to later reads too: the password test reads the same edit
    // several times, and with the mask still off the next call would return the text for an
    // unmasked edit.
    SendMessageTimeoutA(edit, EM_SETPASSWORDCHAR, mask, 0, SMTO_NORMAL, 5000, &result);
    return text;
}

// Ends the program from the completed page with Finish.
bool Finish(Process& p)
{
    WizardState s;
    if (!WaitPage(p, kCompleted, &s))
        return false;
    // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a
    // function that returns bool.
    EXPECT_EQ(s.nextText, "&Finish");
    // Starts at 1 so that a wait which leaves the variable untouched cannot be taken for a
    // successful exit.
    DWORD code = 1;
    return Click(s.wizard, kIdNext) && p.WaitExit(&code) && code == 0;
}

// Runs during static initialisation, which registers the environment before the tests start; the
// pointer serves only to have something to initialise. Google Test owns the object and deletes it.
// The two names are the programs the cases start: stub.exe beside an install.1 and setup.exe for
// the self-extracting form.
const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"stub.exe", "setup.exe"}));

// ---------------------------------------------------------------- page flow

struct FlagCase
{
    // Three digits, each 0 or 1. The text also goes into the product name, the destination, the
    // scratch directory and the fixture's file name, so it must match a package that exists.
    const char* flags;     // password, readme, licence
    // The pages expected with Next, from the welcome page to the ready page, both included. The
    // way back is checked against the same list read from its end.
    std::vector<int> forward;
};

// Found by Google Test through the argument's namespace; without it a failure would print the raw
// bytes of the structure.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << "flags " << c.flags; }

class PageSequence : public ::testing::TestWithParam<FlagCase>
{
};

// Forward with Next, then all the way back with Back, for every combination
// of the three optional pages; the viewers hold their own texts.
TEST_P(PageSequence, NextAndBackSkipThePagesThatAreOff)
{
    const FlagCase& fc = GetParam();
    // For "101" the product is "Flags 101", the destination ends in "E2E Flags 101" and the
    // package is flags-101.1. Product and directory differ by the "E2E " in front, and Case needs
    // both, one for the registry key and one for the files.
    const std::string product = std::string("Flags ") + fc.flags;
    const std::string dest = ProgramFilesDir() + "\\E2E Flags " + fc.flags;
    Case c(std::string("flags-") + fc.flags, product, dest);
    ASSERT_TRUE(c.Open(std::string("flags-") + fc.flags + ".1"));
    Process& p = c.P();

    for (size_t i = 0; i < fc.forward.size(); ++i) {
        WizardState s;
        ASSERT_TRUE(WaitPage(p, fc.forward[i], &s)) << "step " << i;
        // Only the first page has Back disabled, so the index in the list decides, not the kind of
        // page.
        EXPECT_EQ(s.backEnabled, i > 0) << PageName(s.index);
        EXPECT_TRUE(s.nextEnabled);
        EXPECT_EQ(s.nextText, "&Next >");
        if (s.index == kReadme) {
            EXPECT_EQ(GetText(s.page, IDC_VIEWER), kReadmeText);
        }
        if (s.index == kLicense) {
            EXPECT_EQ(GetText(s.page, IDC_VIEWER), kLicenceText);
        }
        // The last page in the list is the ready page, where Next would begin the installation.
        // The loop therefore stops there and the test turns round.
        if (i + 1 < fc.forward.size()) {
            ASSERT_TRUE(FillPage(p, s.index));
            ASSERT_TRUE(Next(p));
        }
    }
    // Each step expects the page before the one just left. For "000" i runs 2, 1: the first Back
    // must show the destination page with Back still enabled, the second the welcome page with it
    // disabled. Ending at i > 0 keeps the unsigned index from wrapping.
    for (size_t i = fc.forward.size() - 1; i > 0; --i) {
        ASSERT_TRUE(Back(p));
        WizardState s;
        ASSERT_TRUE(WaitPage(p, fc.forward[i - 1], &s)) << "back step " << i;
        EXPECT_EQ(s.backEnabled, i - 1 > 0) << PageName(s.index);
    }
    EXPECT_FALSE(Back(p));   // disabled on the welcome page
    ASSERT_TRUE(CancelYes(p));
    // The destination and ready pages have both been visited by now, and neither may have created
    // the directory.
    EXPECT_FALSE(DirExists(dest));
}

// Eight cases, one for each combination of three switches. The function at the end makes the test
// names; Google Test accepts only letters, digits and underscores there, so the digits are joined
// straight to "flags".
INSTANTIATE_TEST_SUITE_P(
    AllFlags, PageSequence,
    ::testing::Values(FlagCase{"000", {kWelcome, kDestination, kReady}},
                      FlagCase{"001", {kWelcome, kLicense, kDestination, kReady}},
                      FlagCase{"010", {kWelcome, kReadme, kDestination, kReady}},
                      FlagCase{"011", {kWelcome, kReadme, kLicense, kDestination, kReady}},
                      FlagCase{"100", {kWelcome, kPassword, kDestination, kReady}},
                      FlagCase{"101", {kWelcome, kPassword, kLicense, kDestination, kReady}},
                      FlagCase{"110", {kWelcome, kPassword, kReadme, kDestination, kReady}},
                      FlagCase{"111", {kWelcome, kPassword, kReadme, kLicense, kDestination, kReady}}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string("flags") + info.param.flags; });

// The licence page is visited in three states: Next with the box unticked brings the warning, Back
// from the unticked page passes without one, and once ticked the box lets Next through and is
// still ticked on return.
TEST(Wizard, LicenceMustBeAcceptedAndBackDoesNotCheckIt)
{
    Case c("licence", "Flags 001", ProgramFilesDir() + "\\E2E Flags 001");
    ASSERT_TRUE(c.Open("flags-001.1"));
    Process& p = c.P();
    ASSERT_TRUE(Next(p));
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kLicense, &s));
    EXPECT_EQ(GetText(s.page, IDC_ACCEPT_LICENSE), "Accept license conditions");
    EXPECT_EQ(GetCheck(s.page, IDC_ACCEPT_LICENSE), BST_UNCHECKED);
    MessageBoxInfo box;
    ASSERT_TRUE(NextExpectingBox(p, &box));
    EXPECT_EQ(box.text, "You must accept the license conditions before installing this product!");
    EXPECT_EQ(box.caption, "Install");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    // Answering the warning must leave the wizard where it was, not move it on.
    ASSERT_TRUE(WaitPage(p, kLicense));
    // Back with the box unticked is allowed; the page keeps its state.
    ASSERT_TRUE(Back(p));
    ASSERT_TRUE(WaitPage(p, kWelcome));
    ASSERT_TRUE(Next(p));
    ASSERT_TRUE(WaitPage(p, kLicense, &s));
    EXPECT_EQ(GetCheck(s.page, IDC_ACCEPT_LICENSE), BST_UNCHECKED);
    ASSERT_TRUE(SetCheck(s.page, IDC_ACCEPT_LICENSE, true));
    ASSERT_TRUE(Next(p));
    ASSERT_TRUE(WaitPage(p, kDestination));
    ASSERT_TRUE(Back(p));
    ASSERT_TRUE(WaitPage(p, kLicense, &s));
    // The tick was set before the page was left with Next, so this shows that going forward and
    // back does not reset it.
    EXPECT_EQ(GetCheck(s.page, IDC_ACCEPT_LICENSE), BST_CHECKED);
    ASSERT_TRUE(CancelYes(p));
}

// Next on the destination page checks the entry before anything is written: a
// path that can never work is named in a warning and the page stays.
TEST(Wizard, DestinationMustBeAFullPathThatIsOrCanBeADirectory)
{
    Case c("destination", "E2E Flags 000", ProgramFilesDir() + "\\E2E Flags 000");
    ASSERT_TRUE(c.Open("flags-000.1"));
    Process& p = c.P();
    ASSERT_TRUE(Next(p));
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kDestination, &s));
    // The reasons have no capital and no full stop because the loop sets them in the middle of a
    // sentence. "Q:\Apps" must give: The destination directory "Q:\Apps" cannot be used: its drive
    // or network share does not exist. The table relies on the prefix having no drive Q and a
    // regedit.exe in its Windows directory, which there stands in the place of a parent directory.
    const struct
    {
        std::string entry;
        std::string why;
    } refused[] = {
        {"MyApp", "it is not a full path (a drive letter, ':' and '\\', or \\\\server\\share\\...)"},
        {"C:My Apps", "it is not a full path (a drive letter, ':' and '\\', or \\\\server\\share\\...)"},
        {"", "no directory was given"},
        {WindowsDir() + "\\regedit.exe\\App", "a file of that name is in the way"},
        {"C:\\E2E Apps\\a|b", "it holds a character that no directory name may hold"},
        {"Q:\\Apps", "its drive or network share does not exist"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.entry);
        // The page handle from before the loop stays usable, since each refused entry leaves the
        // wizard on the same page.
        ASSERT_TRUE(SetText(s.page, IDC_DESTINATION, r.entry));
        MessageBoxInfo box;
        ASSERT_TRUE(NextExpectingBox(p, &box));
        EXPECT_EQ(box.text, "The destination directory \"" + r.entry + "\" cannot be used: " + r.why +
                                ".\n\nPlease enter another one.");
        EXPECT_EQ(box.caption, "Install");
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        ASSERT_TRUE(WaitPage(p, kDestination));
    }
    // The entry with the '|' has this directory as its parent. It must be refused as a whole,
    // without the valid first part having been created.
    EXPECT_FALSE(DirExists("C:\\E2E Apps"));
    // A directory that does not exist yet is made by the run, not by the check.
    ASSERT_TRUE(SetText(s.page, IDC_DESTINATION, "C:\\E2E Apps\\New"));
    ASSERT_TRUE(Next(p));
    ASSERT_TRUE(WaitPage(p, kReady));
    // Even an accepted path leaves no trace yet: the ready page is showing, and only Next on it
    // would start writing.
    EXPECT_FALSE(DirExists("C:\\E2E Apps"));
    ASSERT_TRUE(CancelYes(p));
}

// The fixture's password is 127 characters long. The test tries near misses first, then the
// password with one character too many, and last a wrong text after a right one, to show that a
// passed check is not remembered.
TEST(Wizard, PasswordIsCaseSensitiveAndCheckedOnItsFirst127Characters)
{
    Case c("password", "Flags 100", ProgramFilesDir() + "\\E2E Flags 100");
    ASSERT_TRUE(c.Open("flags-100.1"));
    Process& p = c.P();
    ASSERT_TRUE(Next(p));
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kPassword, &s));

    std::string lower = kE2ePassword;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& ch : lower)
        ch = (char)tolower((unsigned char)ch);
    // Nothing at all, the right letters in lower case, the password without its last character and
    // the password without its first. The third would pass a check that compared only as far as
    // the typed text goes. The second tests something only while the password holds at least one
    // capital letter.
    const std::string wrong[] = {"", lower, std::string(kE2ePassword).substr(0, 126),
                                 std::string(kE2ePassword).substr(1)};
    for (const std::string& typed : wrong) {
        SCOPED_TRACE("typed \"" + typed + "\"");
        ASSERT_TRUE(SetText(s.page, IDC_PASSWORD, typed));
        MessageBoxInfo box;
        ASSERT_TRUE(NextExpectingBox(p, &box));
        EXPECT_EQ(box.text, "Please specify a valid password!");
        EXPECT_EQ(box.caption, "Password");
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        ASSERT_TRUE(WaitPage(p, kPassword));
        // Read through the lifted mask, so this also confirms after every refusal that the edit
        // still hides its text.
        EXPECT_EQ(ReadPasswordEdit(s.page), typed);   // the text stays
    }
    // Back needs no password.
    ASSERT_TRUE(Back(p));
    ASSERT_TRUE(WaitPage(p, kWelcome));
    ASSERT_TRUE(Next(p));
    ASSERT_TRUE(WaitPage(p, kPassword));
    // 128 characters, of which the first 127 are the password.
    const std::string typed = std::string(kE2ePassword) + "#";
    // The handle was taken on the first visit and the page has been left and entered again since.
    // The test thus counts on the wizard keeping the page's window rather than making a new one.
    ASSERT_TRUE(SetText(s.page, IDC_PASSWORD, typed));
    ASSERT_TRUE(Next(p));
    ASSERT_TRUE(WaitPage(p, kDestination));
    // Going back and forward again checks again: a changed text is refused.
    ASSERT_TRUE(Back(p));
    ASSERT_TRUE(WaitPage(p, kPassword));
    // All 128 characters are still in the edit; the limit of 127 applies to the check, not to what
    // the field holds.
    EXPECT_EQ(ReadPasswordEdit(s.page), typed);
    ASSERT_TRUE(SetText(s.page, IDC_PASSWORD, lower));
    MessageBoxInfo box;
    ASSERT_TRUE(NextExpectingBox(p, &box));
    EXPECT_EQ(box.text, "Please specify a valid password!");
    // The refused text stays in the edit, so it has to be replaced before Next can succeed.
    ASSERT_TRUE(SetText(s.page, IDC_PASSWORD, kE2ePassword));
    ASSERT_TRUE(Next(p));
    ASSERT_TRUE(WaitPage(p, kDestination));
    ASSERT_TRUE(CancelYes(p));
}

// Uses the full package because a real run of it would leave something in all four places checked
// at the end: the destination, the uninstall key, the Windows directory and the Programs folder.
TEST(Wizard, CancelAnsweredNoChangesNothingAndYesEndsWithoutInstalling)
{
    const std::string dest = ProgramFilesDir() + "\\E2E Full";
    Case c("cancel", "E2E Full", dest, "E2E Full");
    ASSERT_TRUE(c.Open("full.1"));
    Process& p = c.P();
    ASSERT_TRUE(Next(p));
    WizardState before;
    ASSERT_TRUE(WaitPage(p, kReadme, &before));

    ASSERT_TRUE(Click(before.wizard, kIdCancel));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitMessageBox(p, &box));
    EXPECT_EQ(box.text, "Do you want to abort this installation ?");
    EXPECT_EQ(box.caption, "Install");
    // The extra parentheses are for the preprocessor, which would otherwise take the comma between
    // the braces for one between macro arguments. Lists of a single button do without them.
    EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
    ASSERT_TRUE(AnswerMessageBox(p, box, IDNO));
    WizardState after;
    ASSERT_TRUE(WaitPage(p, kReadme, &after));
    // Compared with the state saved before the question, so the test holds for whatever the page
    // showed then.
    EXPECT_EQ(after.backEnabled, before.backEnabled);
    EXPECT_EQ(after.nextText, before.nextText);
    EXPECT_EQ(after.caption, before.caption);
    EXPECT_EQ(GetText(after.page, IDC_VIEWER), kReadmeText);
    EXPECT_TRUE(p.Running());

    ASSERT_TRUE(CancelYes(p));
    EXPECT_FALSE(DirExists(dest));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("E2E Full")));
    EXPECT_FALSE(FileExists(WindowsDir() + "\\ZAPREM.EXE"));
    EXPECT_FALSE(DirExists(ProgramsFolder() + "\\E2E Full"));
}

// The frame's close box asks the Cancel question; command 1 (Enter) is Next.
TEST(Wizard, CloseBoxAsksAndCommandOneActsAsNext)
{
    Case c("close-box", "Flags 000", ProgramFilesDir() + "\\E2E Flags 000");
    ASSERT_TRUE(c.Open("flags-000.1"));
    Process& p = c.P();
    // One handle serves both messages below, which go to the frame itself and not to one of its
    // buttons.
    HWND wizard = FindWizard(p);
    // Posted, not sent: the stub answers with a modal box, and SendMessage would not return until
    // that box was closed, which is the task of this same test.
    ASSERT_TRUE(PostMessageA(wizard, WM_CLOSE, 0, 0));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitMessageBox(p, &box));
    EXPECT_EQ(box.text, "Do you want to abort this installation ?");
    ASSERT_TRUE(AnswerMessageBox(p, box, IDNO));
    ASSERT_TRUE(WaitPage(p, kWelcome));
    // IDOK is 1, the command a dialog box receives for the Enter key when no default button says
    // otherwise. The last argument is 0 because no control is the sender.
    ASSERT_TRUE(PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0));
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kDestination, &s));
    EXPECT_TRUE(s.backEnabled);
    ASSERT_TRUE(CancelYes(p));
}

// ---------------------------------------------------------------- a whole installation

const std::vector<int> kFullPages = {kWelcome, kReadme, kLicense, kDestination, kReady, kCompleted};

TEST(Install, WizardTextsAreExpandedAndTheCompletedPageEndsTheProgram)
{
    const std::string dest = ProgramFilesDir() + "\\E2E Full";
    Case c("texts", "E2E Full", dest, "E2E Full");
    ASSERT_TRUE(c.Open("full.1"));
    Process& p = c.P();
    // Open has already waited for the welcome page, so its state can be read directly.
    WizardState s = ReadWizard(p);
    EXPECT_EQ(s.caption, "E2E Full Installation");
    EXPECT_EQ(GetText(s.page, IDC_PAGE_TITLE), "Welcome !");
    EXPECT_EQ(GetText(s.page, IDC_PAGE_TEXT1), "This installation program will install E2E Full");
    EXPECT_EQ(GetText(s.page, IDC_PAGE_TEXT2),
              "Press the Next button to start the installation. You can press the Cancel button now if "
              "you don't want to install E2E Full at this time.");
    EXPECT_EQ(GetText(s.page, IDC_PRODUCT_VERSION), "E2E Full 2.1");
    EXPECT_EQ(GetText(s.page, IDC_COMPANY), "E2E Test Company");
    EXPECT_EQ(GetText(s.page, IDC_COPYRIGHT), "Copyright 2024 E2E Test Company");
    EXPECT_FALSE(s.backEnabled);
    // Pages stand at (135, 5) of the wizard's client area.
    RECT r;
    ASSERT_TRUE(GetWindowRect(s.page, &r));
    POINT at = {r.left, r.top};
    // GetWindowRect gives screen coordinates. Converting them to the wizard's client area makes
    // the check independent of where the window happens to stand on the desktop.
    ASSERT_TRUE(ScreenToClient(s.wizard, &at));
    EXPECT_EQ(at.x, 135);
    EXPECT_EQ(at.y, 5);

    // Stops with the destination page shown and untouched, so the path read from it next is the
    // package's own default.
    ASSERT_TRUE(InstallThrough(p, {kWelcome, kReadme, kLicense, kDestination}));
    s = ReadWizard(p);
    EXPECT_EQ(GetText(s.page, IDC_PAGE_TEXT1), "Please select the directory where E2E Full files are to be installed.");
    EXPECT_EQ(GetText(s.page, IDC_DESTINATION), dest);
    ASSERT_TRUE(Next(p));
    ASSERT_TRUE(WaitPage(p, kReady, &s));
    EXPECT_EQ(GetText(s.page, IDC_PAGE_TEXT1), "You are now ready to install E2E Full.");
    EXPECT_EQ(GetText(s.page, IDC_PAGE_TEXT2),
              "Press the Next button to begin the installation or the Back button to reenter the "
              "installation information.");
    ASSERT_TRUE(Next(p));
    ASSERT_TRUE(WaitPage(p, kCompleted, &s));
    EXPECT_EQ(GetText(s.page, IDC_PAGE_TITLE), "Installation Completed !");
    EXPECT_EQ(GetText(s.page, IDC_PAGE_TEXT1), "E2E Full 2.1 has been successfully installed.");
    EXPECT_EQ(s.nextText, "&Finish");
    EXPECT_FALSE(s.backEnabled);
    EXPECT_FALSE(Back(p));
    EXPECT_TRUE(s.cancelEnabled);
    EXPECT_TRUE(FileExists(dest + "\\install.log"));
    // The progress window is closed; if its window is still about, it shows
    // the last texts of the run.
    for (HWND w : p.TopWindows(false)) {
        // "#32770" is the window class of every standard dialog box; the frame control tells the
        // progress window from the others. If no such window is left, the loop checks nothing,
        // which is a valid outcome too.
        if (ClassOf(w) != "#32770" || !Child(w, IDC_PROGRESS_FRAME))
            continue;
        EXPECT_FALSE(IsWindowVisible(w));
        EXPECT_EQ(TextOf(w), "Installing");
        EXPECT_EQ(GetText(w, IDC_PROGRESS_LINE1), "Creating program objects...");
        EXPECT_EQ(GetText(w, IDC_PROGRESS_LINE2), "");
        EXPECT_EQ(GetText(w, IDC_PROGRESS_PERCENT), "100%");
    }
    ASSERT_TRUE(Finish(p));
}

// The checks come after Finish, when the process has ended, so the files, the registry and the log
// are in their final state.
TEST(Install, LeavesFilesTheUninstallerItsKeyShortcutsAndTheLog)
{
    const std::string dest = ProgramFilesDir() + "\\E2E Full";
    Case c("full", "E2E Full", dest, "E2E Full");
    ASSERT_TRUE(c.Open("full.1"));
    ASSERT_TRUE(InstallThrough(c.P(), kFullPages));
    ASSERT_TRUE(Finish(c.P()));

    // Files, with the entries' stamps; the folder row makes no directory.
    struct { const char* path; const char* bytes; } files[] = {
        {"\\APP.EXE", "E2E application body\n"},
        {"\\docs\\guide\\chapter1.txt", "Chapter one.\nSecond line.\n"},
        {"\\HELP.HLP", "Help file of the e2e product.\n"},
    };
    for (const auto& f : files) {
        EXPECT_EQ(Contents(dest + f.path), f.bytes) << f.path;
        EXPECT_EQ(Stamp(dest + f.path), kEntryStamp) << f.path;
    }
    // The log below has a CreateFolder line for DATA and a shortcut names it as an argument, yet
    // the directory itself must not exist.
    EXPECT_FALSE(DirExists(dest + "\\DATA"));
    EXPECT_EQ(ListDir(dest).size(), 4u);   // APP.EXE, docs, HELP.HLP, install.log

    // The uninstaller and its registration.
    EXPECT_EQ(Contents(WindowsDir() + "\\ZAPREM.EXE"),
              "MZ stand-in for the uninstaller: the stub copies these bytes as they are.\n");
    const std::string key = ProductKey("E2E Full");
    std::string v;
    DWORD type = 0, size = 0;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "DisplayName", &v, &type, &size));
    EXPECT_EQ(v, "E2E Full 2.1");
    EXPECT_EQ(type, (DWORD)REG_SZ);
    // The size counts the closing zero byte stored with the string. "E2E Full 2.1" has 12
    // characters, so 13 bytes are expected; 12 would mean that the value was written without its
    // terminator.
    EXPECT_EQ(size, v.size() + 1);
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "UninstallString", &v, &type, &size));
    EXPECT_EQ(v, WindowsDir() + "\\zaprem.exe " + dest + "\\install.log");
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(size, v.size() + 1);
    std::vector<std::string> names = RegValueNames(HKEY_LOCAL_MACHINE, key);
    // The order in which the registry lists values is not fixed, so the names are sorted before
    // the comparison. The expected list must be kept in the same order, and it is exact: an
    // additional value fails the test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DisplayIcon", "DisplayName", "DisplayVersion", "EstimatedSize",
                                               "InstallDate", "InstallLocation", "InstallLogSHA256", "NoModify",
                                               "NoRepair", "Publisher", "QuietUninstallString", "UninstallString"}));
    // The check value is the SHA-256 of the log's bytes as written.
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "InstallLogSHA256", &v, &type, &size));
    // The hash is worked out anew from the file on disk, so a single byte written to the log after
    // the value was stored would break the match. 64 is two hexadecimal digits for each of the 32
    // bytes of a SHA-256.
    EXPECT_EQ(v, Sha256Hex(Contents(dest + "\\install.log")));
    EXPECT_EQ(v.size(), 64u);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "QuietUninstallString", &v, &type, &size));
    EXPECT_EQ(v, WindowsDir() + "\\zaprem.exe /S " + dest + "\\install.log");
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "Publisher", &v, &type, &size));
    EXPECT_EQ(v, "E2E Test Company");

    // The menu folder and its shortcuts; the icon only for a ".exe" target.
    const std::string menu = ProgramsFolder() + "\\E2E Full";
    ASSERT_TRUE(DirExists(menu));
    std::vector<std::string> entries = ListDir(menu);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"E2E App.lnk", "E2E Help.lnk"}));
    ShortcutInfo app;
    ASSERT_TRUE(ReadShortcut(menu + "\\E2E App.lnk", &app));
    EXPECT_EQ(app.target, dest + "\\APP.EXE");
    // The destination is put into the arguments as well as into the target, so both must follow
    // when the user picks another directory.
    EXPECT_EQ(app.arguments, "/run " + dest + "\\DATA");
    EXPECT_EQ(app.description, "E2E App");
    EXPECT_EQ(app.workDir, dest);
    EXPECT_EQ(app.iconPath, dest + "\\APP.EXE");
    EXPECT_EQ(app.iconIndex, 0);
    ShortcutInfo help;
    ASSERT_TRUE(ReadShortcut(menu + "\\E2E Help.lnk", &help));
    EXPECT_EQ(help.target, dest + "\\HELP.HLP");
    EXPECT_EQ(help.arguments, "");
    EXPECT_EQ(help.description, "E2E Help");
    // The two shortcuts differ here: the application starts in the destination, the help file in
    // the Windows directory.
    EXPECT_EQ(help.workDir, WindowsDir());
    EXPECT_EQ(help.iconPath, "");

    // The log: newest first, CR LF after every line.
    EXPECT_EQ(Contents(dest + "\\install.log"),
              Join({"Application E2E Full 2.1",
                    "Run %MAINDIR%\\APP.EXE /setup",
                    "CreateObject E2E Full\\E2E Help.lnk",
                    "CreateObject E2E Full\\E2E App.lnk",
                    "CreateFolder E2E Full",
                    "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\E2E Full",
                    "CopyFile " + dest + "\\HELP.HLP",
                    "CreateFolder " + dest + "\\DATA",
                    "CopyFile " + dest + "\\docs\\guide\\chapter1.txt",
                    "CreateFolder " + dest + "\\docs\\guide",     // the tree's folder rows
                    "CreateFolder " + dest + "\\docs",
                    "CopyFile " + dest + "\\APP.EXE",
                    "CreateFolder " + dest,
                    "Run early entry"}));
}

TEST(Install, AnEditedDestinationIsTheOneInstalledTo)
{
    const std::string defaultDest = ProgramFilesDir() + "\\E2E Full";
    const std::string dest = "C:\\E2E Edited\\Target Dir";
    Case c("edited", "E2E Full", defaultDest, "E2E Full");
    // Case itself knows only the default destination. The parent is named here, not just "Target
    // Dir", because the installation has to create both levels.
    c.AlsoRemove("C:\\E2E Edited");
    ASSERT_TRUE(c.Open("full.1"));
    Process& p = c.P();
    ASSERT_TRUE(InstallThrough(p, {kWelcome, kReadme, kLicense, kDestination}));
    ASSERT_TRUE(SetText(VisiblePage(FindWizard(p)), IDC_DESTINATION, dest));
    ASSERT_TRUE(Next(p));
    // Back to the destination page and on again: the edit keeps the text.
    ASSERT_TRUE(WaitPage(p, kReady));
    ASSERT_TRUE(Back(p));
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kDestination, &s));
    EXPECT_EQ(GetText(s.page, IDC_DESTINATION), dest);
    // Starts again from the destination page. FillPage leaves that page alone, so the typed path
    // is the one that goes into the installation.
    ASSERT_TRUE(InstallThrough(p, {kDestination, kReady, kCompleted}));
    ASSERT_TRUE(Finish(p));

    // The default must not be created alongside the chosen directory.
    EXPECT_FALSE(DirExists(defaultDest));
    EXPECT_EQ(Contents(dest + "\\APP.EXE"), "E2E application body\n");
    EXPECT_EQ(Contents(dest + "\\docs\\guide\\chapter1.txt"), "Chapter one.\nSecond line.\n");
    std::string v;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey("E2E Full"), "UninstallString", &v));
    EXPECT_EQ(v, WindowsDir() + "\\zaprem.exe " + dest + "\\install.log");
    ShortcutInfo app;
    ASSERT_TRUE(ReadShortcut(ProgramsFolder() + "\\E2E Full\\E2E App.lnk", &app));
    EXPECT_EQ(app.target, dest + "\\APP.EXE");
    EXPECT_EQ(app.arguments, "/run " + dest + "\\DATA");
    EXPECT_EQ(app.workDir, dest);
    std::string log = Contents(dest + "\\install.log");
    // Only the oldest entries are compared, those that name the destination directly. The leading
    // line end makes sure that CopyFile stands at the start of a line, and the whole log is
    // printed if the piece is not found.
    EXPECT_NE(log.find("\r\nCopyFile " + dest + "\\APP.EXE\r\nCreateFolder " + dest + "\r\nRun early entry\r\n"),
              std::string::npos)
        << log;
}

TEST(Install, CancelOnTheCompletedPageStillAsksAndKeepsTheInstallation)
{
    const std::string dest = ProgramFilesDir() + "\\E2E Flags 000";
    Case c("cancel-completed", "Flags 000", dest);
    ASSERT_TRUE(c.Open("flags-000.1"));
    ASSERT_TRUE(InstallThrough(c.P(), {kWelcome, kDestination, kReady, kCompleted}));
    // Installed: the exit code stays 0.
    ASSERT_TRUE(CancelYes(c.P(), 0));
    EXPECT_EQ(Contents(dest + "\\APP.EXE"), "E2E application body\n");
    // No uninstaller in this package: nothing in the Windows directory or
    // the registry.
    EXPECT_FALSE(FileExists(WindowsDir() + "\\ZAPREM.EXE"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("Flags 000")));
    // The shortest log in these tests: the product line, one file and its directory. With no
    // uninstaller and no shortcuts there are no CreateKey or CreateObject lines.
    EXPECT_EQ(Contents(dest + "\\install.log"),
              Join({"Application Flags 000 0.000", "CopyFile " + dest + "\\APP.EXE", "CreateFolder " + dest}));
}

// Bodies far larger than the stub's 512-byte chunks, compressible and not,
// and an empty one (the shared fixture large.1).
TEST(Install, LargeAndEmptyBodiesArriveWhole)
{
    const std::string dest = ProgramFilesDir() + "\\Large";
    Case c("large", "Large", dest);
    ASSERT_TRUE(c.Open("../large.1"));
    ASSERT_TRUE(InstallThrough(c.P(), {kWelcome, kDestination, kReady, kCompleted}));
    ASSERT_TRUE(Finish(c.P()));
    const std::string generated = std::string(kHostBuild) + "\\tests\\fixtures\\generated\\";
    std::string text, noise, got;
    ASSERT_TRUE(ReadFileBytes(generated + "large-text.txt", &text));
    ASSERT_TRUE(ReadFileBytes(generated + "noise.bin", &noise));
    // The sizes are asserted first so that a generated file that came out empty or short cannot
    // match an equally short result. 1048576 is 2048 chunks of 512 bytes and 204800 is 400 of
    // them.
    ASSERT_EQ(text.size(), 1048576u);
    ASSERT_EQ(noise.size(), 204800u);
    ASSERT_TRUE(ReadFileBytes(dest + "\\LARGE.TXT", &got));
    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print up to a megabyte of content
    // on failure. The size in the message is enough to tell a short file from a changed one.
    EXPECT_TRUE(got == text) << "LARGE.TXT differs: " << got.size() << " bytes";
    ASSERT_TRUE(ReadFileBytes(dest + "\\NOISE.BIN", &got));
    EXPECT_TRUE(got == noise) << "NOISE.BIN differs: " << got.size() << " bytes";
    ASSERT_TRUE(FileExists(dest + "\\EMPTY.DAT"));
    EXPECT_EQ(Contents(dest + "\\EMPTY.DAT"), "");
    EXPECT_EQ(Stamp(dest + "\\EMPTY.DAT"), kEntryStamp);
}

// ---------------------------------------------------------------- overwrite modes

struct ModeCase
{
    const char* name;
    int existing;      // 0 none, else the existing files' age against the entries: -1 older, 0 equal, 1 newer
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << "existing " << c.name; }

class OverwriteModes : public ::testing::TestWithParam<ModeCase>
{
};

// Existing targets older, equal to and newer than the packed files, for the
// four modes (M0 to M3) and two more backups (README, my.dir\a.txt).
TEST_P(OverwriteModes, ExistingTargetsAreKeptReplacedOrBackedUp)
{
    const ModeCase& mc = GetParam();
    const std::string d = ProgramFilesDir() + "\\E2E Modes";
    // Must come before the old files are written below, because the constructor removes the whole
    // destination.
    Case c(std::string("modes-") + mc.name, "E2E Modes", d);
    // The three arrays belong together by index: 0 to 3 are the files of modes 0 to 3, and 4 and 5
    // are the further backups. README has no extension and gets .bak added, while a.txt has its
    // extension replaced; the dot in my.dir must not be taken for one.
    const char* names[] = {"M0.TXT", "M1.TXT", "M2.TXT", "M3.TXT", "README", "my.dir\\a.txt"};
    const char* newBodies[] = {"new body of M0.TXT\n", "new body of M1.TXT\n", "new body of M2.TXT\n",
                               "new body of M3.TXT\n", "new body of README\n",
                               "new body of a.txt in my.dir\n"};
    // The number alone cannot tell "none" from "equal", both being 0, so the name decides.
    const bool exists = std::string(mc.name) != "none";
    // M3.bak is taken by a file of the user's: M3.TXT's backup is M3.1.bak.
    const char* backups[] = {nullptr, nullptr, nullptr, exists ? "M3.1.bak" : "M3.bak", "README.bak", "my.dir\\a.bak"};
    WORD oldDate = kEntryDate, oldTime = kEntryTime;
    if (mc.existing < 0)
        oldDate = kEntryDate - 1;       // a day older
    else if (mc.existing > 0)
        oldTime = kEntryTime + 1;       // two seconds newer
    if (exists) {
        ASSERT_TRUE(MakeDirs(d + "\\my.dir"));
        for (const char* n : names) {
            ASSERT_TRUE(WriteFileBytes(d + "\\" + n, std::string("old ") + n));
            // Set after writing, because writing would put the current time back on the file.
            ASSERT_TRUE(SetFileDosTime(d + "\\" + n, oldDate, oldTime));
        }
        // A file of the user's with the backup name is never deleted.
        ASSERT_TRUE(WriteFileBytes(d + "\\M3.bak", "stale backup"));
    }
    const std::string oldStamp = FormatDosStamp(oldDate, oldTime);

    ASSERT_TRUE(c.Open("modes.1"));
    ASSERT_TRUE(InstallThrough(c.P(), {kWelcome, kDestination, kReady, kCompleted}));
    ASSERT_TRUE(Finish(c.P()));

    // For "newer" the files of modes 1 and 2 must keep their old body and stamp, for "equal" only
    // that of mode 1, and for "older" all six are replaced. With nothing there beforehand, all six
    // are simply written.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string path = d + "\\" + names[i];
        // Mode 1 writes only over an older file, mode 2 over an older or equal one.
        bool written = !exists || i == 0 || i >= 3 || (i == 1 && mc.existing < 0) ||
                       (i == 2 && mc.existing <= 0);
        EXPECT_EQ(Contents(path), written ? newBodies[i] : std::string("old ") + names[i]);
        EXPECT_EQ(Stamp(path), written ? kEntryStamp : oldStamp);
        // The first three entries are null, as modes 0 to 2 make no backup. Their absence still
        // shows in the log comparison, where an unexpected Rename line would fail.
        if (backups[i]) {
            const std::string bak = d + "\\" + backups[i];
            if (exists) {
                EXPECT_EQ(Contents(bak), std::string("old ") + names[i]);
                // The backup keeps the time of the old file, not that of the installation.
                EXPECT_EQ(Stamp(bak), oldStamp);
            } else {
                EXPECT_FALSE(FileExists(bak));
            }
        }
    }

    std::vector<std::string> log = {"Application E2E Modes 1.0"};
    // Counts down because the log has its newest entry first and the package holds the files in
    // the order of the array.
    for (int i = 5; i >= 0; --i) {
        const std::string path = d + "\\" + names[i];
        // With files already present, modes 1 and 2 leave no CopyFile line, even where the old
        // file was replaced. Mode 0 and the backup files are logged in every state.
        if (!exists || i == 0 || i >= 3)
            log.push_back("CopyFile " + path);
        // The rename happened before the copy, so it stands below it. For M3.TXT the pair is
        // CopyFile ...\M3.TXT and then Rename "...\M3.TXT" "...\M3.1.bak", with both paths in
        // quotes.
        if (exists && backups[i])
            log.push_back("Rename \"" + path + "\" \"" + d + "\\" + backups[i] + "\"");
        if (i == 5)
            log.push_back("CreateFolder " + d + "\\my.dir");     // the folder row in front of it
    }
    log.push_back("CreateFolder " + d);
    EXPECT_EQ(Contents(d + "\\install.log"), Join(log));
    if (exists) {
        EXPECT_EQ("stale backup", Contents(d + "\\M3.bak"));
    }
}

INSTANTIATE_TEST_SUITE_P(States, OverwriteModes,
                         ::testing::Values(ModeCase{"none", 0}, ModeCase{"older", -1}, ModeCase{"equal", 0},
                                           ModeCase{"newer", 1}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- failures

TEST(Install, FilesThatCannotBeWrittenAreNamedInOneWarning)
{
    const std::string d = ProgramFilesDir() + "\\E2E Modes";
    // Made first, since it clears the destination in which the blocking directories are then
    // placed.
    Case c("failed", "E2E Modes", d);
    // Directories where two of the files should go.
    ASSERT_TRUE(MakeDirs(d + "\\M0.TXT"));
    ASSERT_TRUE(MakeDirs(d + "\\M2.TXT"));
    ASSERT_TRUE(c.Open("modes.1"));
    Process& p = c.P();
    // Ends at the ready page, leaving the Next that installs to NextExpectingBox, because this run
    // shows a box before the completed page.
    ASSERT_TRUE(InstallThrough(p, {kWelcome, kDestination, kReady}));
    MessageBoxInfo box;
    ASSERT_TRUE(NextExpectingBox(p, &box));
    EXPECT_EQ(box.caption, "Install");
    // The inner parentheses make a std::string first, to which the constant can then be joined.
    // The text lists one path on each line in the order of the package, then a blank line and the
    // count, here 2.
    EXPECT_EQ(box.text, kSomeFailedText + ("\n" + d) + "\\M0.TXT\n" + d + "\\M2.TXT\n\n2 items in all.");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    // Finish also requires exit code 0, so files that could not be written do not turn the run
    // into a failed one.
    ASSERT_TRUE(Finish(p));
    // The other files are in place.
    EXPECT_EQ(Contents(d + "\\M1.TXT"), "new body of M1.TXT\n");
    EXPECT_EQ(Contents(d + "\\M3.TXT"), "new body of M3.TXT\n");
    EXPECT_EQ(Contents(d + "\\my.dir\\a.txt"), "new body of a.txt in my.dir\n");
    // The directory that was in the way is left standing, neither removed nor renamed.
    EXPECT_TRUE(DirExists(d + "\\M0.TXT"));
}

TEST(Install, OneFailedFileIsNamedAlone)
{
    const std::string d = ProgramFilesDir() + "\\E2E Modes";
    Case c("failed-one", "E2E Modes", d);
    ASSERT_TRUE(MakeDirs(d + "\\README"));
    ASSERT_TRUE(c.Open("modes.1"));
    Process& p = c.P();
    ASSERT_TRUE(InstallThrough(p, {kWelcome, kDestination, kReady}));
    MessageBoxInfo box;
    ASSERT_TRUE(NextExpectingBox(p, &box));
    // With a single file there is a different opening text, and the line with the count is left
    // out.
    EXPECT_EQ(box.text, kOneFailedText + ("\n" + d) + "\\README");
    ASSERT_TRUE(Finish(p));
}

struct DamageCase
{
    const char* name;
    int cut;        // keep this many bytes of the package (0: whole)
    int flip;       // offset of a byte to change (-1: none)
    bool noPackage; // no install.1 at all (and none appended)
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << "damage " << c.name; }

class DamagedPackage : public ::testing::TestWithParam<DamageCase>
{
};

// A package that is not whole gets one message and no wizard, and nothing is
// written anywhere.
TEST_P(DamagedPackage, GetsOneMessageAndNothingIsWritten)
{
    const DamageCase& dc = GetParam();
    const std::string dest = ProgramFilesDir() + "\\E2E Full";
    Case c(std::string("damaged-") + dc.name, "E2E Full", dest, "E2E Full");
    std::string package;
    ASSERT_TRUE(ReadFileBytes(FixturePath("full.1"), &package));
    if (dc.cut > 0)
        package.resize(dc.cut);
    // Changes one bit and leaves the length alone: at offset 10 the 'E' (0x45) becomes 'e' (0x65),
    // so the name reads "E2e Full". The package stays well formed and only its checksum can give
    // it away.
    if (dc.flip >= 0)
        package[dc.flip] ^= 0x20;
    ASSERT_TRUE(c.PrepareWith(dc.noPackage ? std::string() : package));
    ASSERT_TRUE(c.Start());
    Process& p = c.P();
    MessageBoxInfo box;
    ASSERT_TRUE(WaitMessageBox(p, &box));
    EXPECT_EQ(box.text, kDamaged);
    EXPECT_EQ(box.caption, "Install");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(FindWizard(p), nullptr);
    ASSERT_TRUE(AnswerMessageBox(p, box, IDOK));
    DWORD code = 1;
    ASSERT_TRUE(p.WaitExit(&code));
    // The stub ends with 0 here as well; the message box is the only sign of the damage.
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(DirExists(dest));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("E2E Full")));
    // The name as it reads after the changed byte. If the stub went ahead in spite of the
    // checksum, its key would be written under this spelling.
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("E2e Full")));
    EXPECT_FALSE(FileExists(WindowsDir() + "\\ZAPREM.EXE"));
    EXPECT_FALSE(DirExists(ProgramsFolder() + "\\E2E Full"));
    // The stub must leave its own directory as it was, without temporary files beside the package.
    std::vector<std::string> left = ListDir(c.Scratch());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, dc.noPackage ? std::vector<std::string>{"stub.exe"}
                                 : (std::vector<std::string>{"install.1", "stub.exe"}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedPackage,
    // Offset 10 is the third letter of the product name ("E2E Full"); 100
    // bytes end inside the project record.
    ::testing::Values(DamageCase{"checksum", 0, 10, false}, DamageCase{"cut_in_record", 100, -1, false},
                      DamageCase{"no_package", 0, -1, true}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- self-extracting

std::string SelfExtracting(const std::string& package)
{
    // Lays out an installer as the stub's bytes, the package, and a trailer of four bytes with the
    // offset at which the package begins. That offset is simply the size of the stub.
    std::string exe;
    if (!ReadFileBytes(StubPath(), &exe))
        return "";
    // Has to be taken before the package is appended, while the size is still that of the stub
    // alone.
    const unsigned offset = (unsigned)exe.size();
    exe += package;
    // Lowest byte first. A stub of 0x00012C00 bytes would end in 00 2C 01 00.
    for (int i = 0; i < 4; ++i)
        exe += (char)((offset >> (8 * i)) & 0xFF);
    return exe;
}

TEST(SelfExtracting, InstallsThePackageItCarries)
{
    const std::string dest = ProgramFilesDir() + "\\E2E Full";
    Case c("setup-exe", "E2E Full", dest, "E2E Full");
    std::string package;
    ASSERT_TRUE(ReadFileBytes(FixturePath("full.1"), &package));
    ASSERT_TRUE(MakeDirs(c.Scratch()));
    // Written directly instead of through Prepare, which would put an install.1 beside it; here
    // the package inside setup.exe must be the only one.
    ASSERT_TRUE(WriteFileBytes(c.Scratch() + "\\setup.exe", SelfExtracting(package)));
    ASSERT_TRUE(c.Start("setup.exe"));
    WizardState s;
    ASSERT_TRUE(WaitPage(c.P(), kWelcome, &s));
    EXPECT_EQ(s.caption, "E2E Full Installation");
    ASSERT_TRUE(InstallThrough(c.P(), kFullPages));
    ASSERT_TRUE(Finish(c.P()));
    EXPECT_EQ(Contents(dest + "\\APP.EXE"), "E2E application body\n");
    EXPECT_EQ(Stamp(dest + "\\HELP.HLP"), kEntryStamp);
    EXPECT_EQ(Contents(WindowsDir() + "\\ZAPREM.EXE"),
              "MZ stand-in for the uninstaller: the stub copies these bytes as they are.\n");
    std::string log = Contents(dest + "\\install.log");
    // "Application " and "E2E Full 2.1" are 12 characters each, and the line end makes 26.
    EXPECT_EQ(log.substr(0, 26), "Application E2E Full 2.1\r\n");
}

// Here stub.exe carries no package and install.1 is a complete installer, so the package begins
// well inside the file and not at its first byte.
TEST(SelfExtracting, AnInstallFileThatIsAnInstallerIsReadThroughItsTrailer)
{
    const std::string dest = ProgramFilesDir() + "\\E2E Full";
    Case c("install1-exe", "E2E Full", dest, "E2E Full");
    std::string package;
    ASSERT_TRUE(ReadFileBytes(FixturePath("full.1"), &package));
    ASSERT_TRUE(c.PrepareWith(SelfExtracting(package)));
    ASSERT_TRUE(c.Start());
    WizardState s;
    ASSERT_TRUE(WaitPage(c.P(), kWelcome, &s));
    EXPECT_EQ(s.caption, "E2E Full Installation");
    ASSERT_TRUE(Next(c.P()));
    ASSERT_TRUE(WaitPage(c.P(), kReadme, &s));
    // The readme shows that texts further into the package are found too, not only the product
    // name in the caption.
    EXPECT_EQ(GetText(s.page, IDC_VIEWER), kReadmeText);
    ASSERT_TRUE(CancelYes(c.P()));
}

// The two packages belong to different products, so the caption alone tells which was opened: "E2E
// Full" would mean the one inside setup.exe, "Flags 000" the one lying beside it.
TEST(SelfExtracting, AnInstallFileInTheCurrentDirectoryWins)
{
    const std::string dest = ProgramFilesDir() + "\\E2E Flags 000";
    Case c("setup-exe-install1", "Flags 000", dest);
    std::string full, flags;
    ASSERT_TRUE(ReadFileBytes(FixturePath("full.1"), &full));
    ASSERT_TRUE(ReadFileBytes(FixturePath("flags-000.1"), &flags));
    ASSERT_TRUE(MakeDirs(c.Scratch()));
    ASSERT_TRUE(WriteFileBytes(c.Scratch() + "\\setup.exe", SelfExtracting(full)));
    ASSERT_TRUE(WriteFileBytes(c.Scratch() + "\\install.1", flags));
    ASSERT_TRUE(c.Start("setup.exe"));
    WizardState s;
    ASSERT_TRUE(WaitPage(c.P(), kWelcome, &s));
    EXPECT_EQ(s.caption, "Flags 000 Installation");
    ASSERT_TRUE(CancelYes(c.P()));
}

}  // namespace
