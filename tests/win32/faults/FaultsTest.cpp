// Faults on the real stub and the real zaprem: targets that cannot be
// written (read-only, held open by another process without sharing), a
// destination that cannot be created, a Programs shell folder that is
// missing or too long, a disk too small for the files (refused before any
// write; with a /dev/full stand-in, one that fills during extraction and is
// rolled back); and zaprem on
// logs with missing files, non-empty directories, a Rename whose backup is
// gone, long lines and garbage bytes.
//
// Every failure must be reported as the programs report failures (the
// stub's failed-files warning; zaprem goes on with the next line), every
// other step must still be done, no file that was there before may be
// lost (neither by the installation nor by removing it afterwards), and
// nothing may be written outside the destination, ZAPREM.EXE, the product's
// menu folder and its Uninstall key.
//
// The disk-full case needs a small disk as drive T:. tests/win32/faults/
// run-faults maps one (a 1 MiB tmpfs, or where nothing can be mounted a
// directory in which the big file's target is /dev/full) and names it in
// ONDRIX_FAULTS_DISK.
#include "Hostile.h"
#include "Security.h"
#include "stub/resource.h"
#include "uninstaller/RemovalText.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>

using namespace gd;
using namespace hostile;

namespace {

const char kHostBuild[] = ONDRIX_HOST_BUILD;
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Compared whole with the text of the first box. SealedRemovalFacts also uses it to tell the
// question from a refusal, so a changed wording in zaprem would make the interactive removals here
// be recorded as unasked.
const char kConfirmText[] = "Are you sure you want to remove this application and all its components?";

Results& Table()
{
    // Constructed at the first call and shared from then on by both fixtures, so the stub cases
    // and the zaprem cases go into one table.
    static Results results(RESULTS_FILE);
    return results;
}

std::string Earlier(const std::string& name)
{
    // The name is part of the text, so two earlier files never have equal content, and a
    // comparison of content alone tells the user's file from a body of the package.
    return "The user's own " + name + ", there before the installation.\r\n";
}

// The backup name the stub gives a file of mode backup.
std::string BackupOf(const std::string& relative)
{
    // The search for the dot starts behind the last backslash, so a dot in a directory name is not
    // taken for the start of an extension. The first dot of the file name counts: KEEP.DAT gives
    // KEEP.bak, A.B.C would give A.bak, and a name without a dot just gets .bak added.
    const size_t nameStart = relative.find_last_of('\\') == std::string::npos ? 0 : relative.find_last_of('\\') + 1;
    const size_t dot = relative.find('.', nameStart);
    return (dot == std::string::npos ? relative : relative.substr(0, dot)) + ".bak";
}

std::string ZapremPath()
{
    return WindowsDir() + "\\ZAPREM.EXE";
}

// Entries below dir, relative, sorted; an earlier file's name marked.
std::string LeftIn(const std::string& dir, const std::map<std::string, std::string>& earlier)
{
    // A removed directory and one that is still there but empty are different results: the first
    // gives "destination removed", the second "left: nothing".
    if (!DirExists(dir))
        return "destination removed";
    Watch w;
    w.trees.push_back(dir);
    std::vector<std::string> names;
    for (const auto& e : w.Take()) {
        // The snapshot holds full paths. Requiring dir and a backslash in front leaves out the
        // entry for dir itself, and the same length plus one is then cut off: for
        // C:\X\sub\LAST.TXT below C:\X this leaves sub\LAST.TXT.
        if (e.first.compare(0, dir.size() + 1, dir + "\\") != 0)
            continue;
        std::string rel = e.first.substr(dir.size() + 1);
        if (e.second == "directory")
            rel += "\\";
        else {
            // The mark needs the old content as well as the old name. A file of the package left
            // under the name of an earlier one is listed without it, so a lost user file shows up
            // as a difference from the expected text.
            auto it = earlier.find(rel);
            if (it != earlier.end() && Contents(e.first) == it->second)
                rel += " (earlier)";
        }
        names.push_back(rel);
    }
    std::sort(names.begin(), names.end());
    return names.empty() ? "left: nothing" : "left: " + Join(names, ", ");
}

// Starts zaprem with "<zaprem> <log>" as its whole command line, answers
// Yes and then the closing message.
std::string RemovalFact(const std::string& log)
{
    // Each way out returns one sentence that says how far zaprem came, so a box that never appears
    // ends up in the compared text instead of stopping the test.
    Process p;
    if (!p.Start(WinePath(ZAPREM_EXE) + " " + log))
        return "cannot start zaprem";
    MessageBoxInfo confirm, closing;
    if (!WaitMessageBox(p, &confirm, kCaseWaitMs))
        return "no question; " + ExitFact(p);
    if (confirm.text != kConfirmText || !AnswerMessageBox(p, confirm, IDYES))
        return "question \"" + confirm.text + "\"";
    if (!WaitMessageBox(p, &closing, kCaseWaitMs))
        return "no closing message; " + ExitFact(p);
    AnswerMessageBox(p, closing, IDOK);
    // Caption and buttons are added only when they differ from "Ondrix" and a single OK. The usual
    // result therefore stays as short as kRemoved, and a deviation still breaks the comparison.
    std::string fact = "removal: " + closing.text;
    if (closing.caption != "Ondrix" || closing.buttons != std::vector<int>{IDOK})
        fact += " (caption \"" + closing.caption + "\")";
    return fact + ", " + ExitFact(p);
}

// ---------------------------------------------------------------- the stub

struct StubFault
{
    std::string name;
    std::string input;
    // The defaults describe the common case, the small package installed to its default place and
    // then removed. A row sets just what differs from that.
    std::string fixture = "base.1";
    std::string product = "Hostile Base";
    std::string destination;                          // typed on its page; empty keeps the default
    std::map<std::string, std::string> earlier;       // files there before, relative to the destination
    // Run then does not create the files of earlier, but still checks after the installation what
    // became of them. It is for a target the test itself could not write.
    bool earlierOutside = false;                      // made by run-faults, not by the test
    // Called after the earlier files are in place and before the first snapshot. It can therefore
    // change or open those files, and what it does is not counted as something the installation
    // wrote.
    std::function<std::string()> arrange;             // makes the fault; "" or why it could not
    std::function<void()> release;                    // after the installation, also when it did not run
    // Keeps both Clean and the end of Run from deleting the destination tree. Without it the
    // prepared fault would be gone before the stub is started.
    bool keepDestination = false;                     // the fault lives in the destination
    std::vector<std::string> watchAlso;               // trees outside drive C: to watch
    bool remove = true;                               // run zaprem on the log afterwards
    // Run then walks the pages with RefuseDestination instead of DriveInstall. It needs a
    // destination to type, and remove switched off, because a refused destination gets no install
    // log.
    bool refusedDestination = false;                  // the destination page must refuse it
    // Replaces the removal: its facts, given the destination.
    std::function<std::vector<std::string>(const std::string& dest)> removal;
    std::string section = "Faults on the stub";
    // The facts in the order in which Run collects them. Both lists are joined and compared as one
    // string, so a fact in another place fails the case just as a wrong one does.
    std::vector<std::string> expected;
};

// Through the pages to the destination page, where Next with `destination`
// must bring a warning and leave the page shown; then Cancel. The facts seen.
std::vector<std::string> RefuseDestination(Process& p, const std::string& destination)
{
    std::vector<std::string> facts;
    // The bound keeps a wizard that never arrives at the destination page from holding the test in
    // an endless loop.
    for (int step = 0; step < 8; ++step) {
        int page = kNoPage;
        // The condition also stores the page it found. The tests stand in this order so that the
        // page is looked up only when there is a wizard window with no message box over it; in the
        // other cases page stays kNoPage and the wait goes on.
        if (!p.WaitFor([&]() {
                HWND w = FindWizard(p);
                page = w && !FindMessageBox(p) && Sync(w) ? PageIndex(VisiblePage(w)) : kNoPage;
                return page != kNoPage;
            }, "a wizard page")) {
            facts.push_back("no wizard page");
            return facts;
        }
        if (page == kDestination)
            break;
        if (page == kLicense)
            SetCheck(VisiblePage(FindWizard(p)), IDC_ACCEPT_LICENSE, true);
        Click(FindWizard(p), kIdNext);
        // Without this wait the next turn could still see the old page and click Next a second
        // time, which would skip a page, perhaps the destination page itself.
        p.WaitFor([&]() { return PageIndex(VisiblePage(FindWizard(p))) != page; }, "the next page");
    }
    MessageBoxInfo box;
    // Next is clicked only when the text went into the field. Otherwise the default destination
    // would be accepted and the walk would go on past this page.
    if (!SetText(VisiblePage(FindWizard(p)), IDC_DESTINATION, destination) || !NextExpectingBox(p, &box)) {
        facts.push_back("no warning on Next");
        return facts;
    }
    // Only the reason is kept, from the end of this prefix to the first full stop with a line feed
    // behind it. "... cannot be used: a file of that name is in the way." and a line feed becomes
    // "refused: a file of that name is in the way". A text that does not fit this form is reported
    // in full by MessageFact.
    const std::string prefix = "The destination directory \"" + destination + "\" cannot be used: ";
    const size_t end = box.text.find(".\n");
    facts.push_back(box.text.compare(0, prefix.size(), prefix) == 0 && end != std::string::npos
                        ? "refused: " + box.text.substr(prefix.size(), end - prefix.size())
                        : MessageFact(box));
    facts.push_back(WaitPage(p, kDestination) ? "destination page kept" : "destination page left");
    facts.push_back(CancelYes(p) ? "cancelled" : "cannot cancel");
    return facts;
}

// Fixture of the cases on the stub. Run takes one StubFault through preparation, installation,
// inspection and removal, collects a list of short facts on the way, and compares that list with
// the expected one.
class Faults : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SkipWindowManagerWaits("stub.exe");
        SkipWindowManagerWaits("zaprem.exe");
        // The result is not used here. The call comes before the tests of this suite, one of which
        // changes the Programs value in the registry.
        ProgramsFolderAtStart();
    }
    void SetUp() override
    {
        // With an empty folder name, Clean would build the path \Hostile Base and remove a tree in
        // the root of the current drive. A failed assertion in SetUp keeps the test body from
        // running.
        ASSERT_FALSE(ProgramsFolderAtStart().empty());
        m_scratch.reset(new Scratch(TempDir() + "\\hostile\\faults", WinePath(STUB_EXE)));
        ASSERT_FALSE(m_scratch->StubBytes().empty());
    }
    void TearDown() override { m_scratch.reset(); }

    // Removes what an installation may leave: the destination, the Uninstall key, ZAPREM.EXE and
    // the menu folder, the same four places Run allows it to write to. Results are ignored, since
    // usually some of them do not exist. A ZAPREM.EXE left by an earlier case would otherwise
    // count as a file this one wrote whole.
    void Clean(const StubFault& f, const std::string& dest)
    {
        if (!f.keepDestination)
            RemoveTree(dest);
        DeleteRegTree(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\" + f.product);
        DeleteFileA(ZapremPath().c_str());
        RemoveTree(ProgramsFolderAtStart() + "\\" + f.product);
    }

    // The order of the steps matters: clean, earlier files, arrange, snapshot, stub, release,
    // contents, second snapshot, removal, clean. The facts describe what was seen and do not judge
    // it; only the comparison at the end decides.
    void Run(StubFault f)
    {
        SCOPED_TRACE(f.name);
        const Fixture fixture = ReadFixture(std::string(kHostBuild) + "\\fixtures\\hostile\\" + f.fixture);
        ASSERT_EQ("", fixture.error);
        const std::string dest = f.destination.empty() ? ProgramFilesDir() + "\\" + f.product : f.destination;
        // Has to come before the earlier files are written, because it deletes the destination
        // they are placed in.
        Clean(f, dest);
        ASSERT_TRUE(m_scratch->PutPackage(fixture.bytes));
        for (const auto& e : f.earlier) {
            if (f.earlierOutside)
                break;
            const std::string path = dest + "\\" + e.first;
            // A name may have a directory in it, so the parent is made first. The search finds a
            // backslash in any case, as one was just put between dest and the name.
            ASSERT_TRUE(MakeDirs(path.substr(0, path.find_last_of('\\'))));
            ASSERT_TRUE(WriteFileBytes(path, e.second));
        }
        std::vector<std::string> observed;
        const std::string trouble = f.arrange ? f.arrange() : "";
        Watch watch = StandardWatch();
        for (const std::string& t : f.watchAlso)
            watch.trees.push_back(t);
        // Taken after arrange, so that the preparation belongs to the state before and the
        // comparison shows what happened from here on.
        const Snapshot before = watch.Take();

        Process p;
        MessageBoxInfo box;
        bool released = false;
        if (!trouble.empty()) {
            // A fault that could not be made becomes a fact that no expected list contains. The
            // case then fails and gives its reason, instead of passing without having tested
            // anything.
            observed.push_back("not run: " + trouble);
        } else if (!m_scratch->Start(&p)) {
            observed.push_back("cannot start the stub");
        } else if (WaitFirstSight(p, &box) != Sight::Wizard) {
            // A box handle means that a message came up in place of the wizard; it is recorded and
            // answered so that the stub can end. Without a handle neither of the two appeared.
            observed.push_back(box.hwnd ? MessageFact(box) : "no wizard");
            if (box.hwnd)
                AnswerMessageBox(p, box, IDOK);
            observed.push_back(ExitFact(p));
        } else if (f.refusedDestination) {
            observed.push_back("wizard shown");
            for (const std::string& fact : RefuseDestination(p, f.destination))
                observed.push_back(fact);
            released = true;
            bool any = false;
            // Only bodies whose target is below the destination are looked for. The readme and the
            // licence are not checked as installed files, and the uninstaller goes to the Windows
            // directory.
            for (const Body& b : fixture.image.bodies)
                any = any || (b.name != "readme" && b.name != "licence" && b.name != "uninstaller" &&
                              Contents(dest + "\\" + b.name) != "<none>");
            observed.push_back(any ? "files written" : "no file written");
        } else {
            observed.push_back("wizard shown");
            InstallRun run = DriveInstall(p, f.destination);
            if (!run.trouble.empty())
                observed.push_back(run.trouble);
            std::vector<std::string> items;
            if (!run.inUse.empty()) {
                std::string names;
                // Each name in the list ends with CR LF, and the loop steps over both characters.
                // For "A\r\nB\r\n" it finds ends at 1 and 4, then starts at 6 and stops. A last
                // piece without CR LF would not be reported.
                for (size_t at = 0, end; (end = run.inUse.find("\r\n", at)) != std::string::npos; at = end + 2)
                    names += (names.empty() ? "" : ", ") + ShortItem(run.inUse.substr(at, end - at), dest);
                observed.push_back("files in use: " + names + ", cancelled");
            } else if (!run.warned) {
                observed.push_back("no warning");
            } else if (ParseWarning(run.warning, &items)) {
                for (std::string& i : items)
                    i = ShortItem(i, dest);
                observed.push_back("warning names " + Join(items, ", "));
            } else {
                observed.push_back("message \"" + run.warning.text + "\"");
            }
            // A file held open is read after it was let go.
            const std::string exit = ExitFact(p);
            // Comes after the exit fact, so the fault lasts for the whole run of the stub, and
            // before the contents are read, because a handle opened without sharing would keep
            // this program from reading the file too.
            if (f.release)
                f.release();
            released = true;
            std::vector<std::string> whole, broken;
            for (const Body& b : fixture.image.bodies) {
                if (b.name == "readme" || b.name == "licence")
                    continue;
                const std::string target = b.name == "uninstaller" ? ZapremPath() : dest + "\\" + b.name;
                // There are three outcomes. Content equal to the inflated body is whole; a missing
                // file or the unchanged earlier one is listed nowhere, as nothing was written
                // there; anything else, such as a file cut off part way, is reported as not whole.
                const std::string now = Contents(target);
                auto earlier = f.earlier.find(b.name);
                if (now == fixture.inflated.at(b.name))
                    whole.push_back(ShortItem(target, dest));
                else if (now != "<none>" && !(earlier != f.earlier.end() && now == earlier->second))
                    broken.push_back(ShortItem(target, dest));
            }
            observed.push_back(whole.empty() ? "no file whole" : "whole: " + Join(whole, ", "));
            if (!broken.empty())
                observed.push_back("not whole: " + Join(broken, ", "));
            for (const auto& e : f.earlier) {
                // Intact also requires that no backup file exists. After a successful backup row
                // KEEP.DAT holds the body and KEEP.bak the user's text, which is the second case.
                // When neither place has the user's text, the file is lost.
                if (Contents(dest + "\\" + e.first) == e.second && !FileExists(dest + "\\" + BackupOf(e.first)))
                    observed.push_back("earlier " + e.first + " intact");
                else if (Contents(dest + "\\" + BackupOf(e.first)) == e.second)
                    observed.push_back("earlier " + e.first + " in " + BackupOf(e.first));
                else
                    observed.push_back("earlier " + e.first + " lost");
            }
            // Taken before the release but added here, so that it follows the facts about the
            // files in the order the expected lists have.
            observed.push_back(exit);
        }
        const std::vector<std::string> allowed = {dest, ZapremPath(), ProgramsFolderAtStart() + "\\" + f.product,
                                                  std::string("HKLM\\") + kUninstallKey + "\\" + f.product};
        // The second snapshot is taken before zaprem runs, so this fact is about the installation
        // alone. Changes in the four allowed places are left out, being covered by the facts on
        // files and removal.
        observed.push_back(WritesFact(Changes(before, watch.Take(), allowed), "nothing written elsewhere"));
        // For the runs that never came to the installation: the fault not made, the stub not
        // started, or no wizard shown.
        if (f.release && !released)
            f.release();
        // A row's own removal takes the place of the usual one. Neither is run when the fault
        // could not be made, since nothing was installed then.
        if (f.removal && trouble.empty()) {
            for (const std::string& fact : f.removal(dest))
                observed.push_back(fact);
        } else if (f.remove && trouble.empty()) {
            // Also done after an installation that failed or was refused, unless the row turns it
            // off. zaprem is then expected to say that it cannot read the log.
            observed.push_back(RemovalFact(dest + "\\install.log"));
            observed.push_back("after removal " + LeftIn(dest, f.earlier));
        }
        // Recorded before the comparison, so the table has the observed facts of a failing case
        // too.
        Table().Add(f.section, f.name, f.input, f.expected, observed);
        EXPECT_EQ(Join(f.expected, "; "), Join(observed, "; "));

        // Whatever was left, read-only files included.
        if (!f.keepDestination)
            RemoveTree(dest);
        Clean(f, dest);
    }

    std::unique_ptr<Scratch> m_scratch;
};

// Compared letter by letter with what zaprem shows, the spelling of its message included.
const char kRemoved[] = "removal: Uninstall successfull!, exit 0";

TEST_F(Faults, TargetsThatCannotBeWritten)
{
    const std::string dest = ProgramFilesDir() + "\\Hostile Base";
    // Run as root, Wine lets a file with the read-only attribute be opened
    // for writing; then the target is a file bound read-only onto itself on
    // T: (run-faults), which nobody can write, delete or rename.
    const std::string attributed = dest + "\\FIRST.TXT";
    RemoveTree(dest);
    ASSERT_TRUE(MakeDirs(dest));
    ASSERT_TRUE(WriteFileBytes(attributed, Earlier("FIRST.TXT")));
    ASSERT_TRUE(SetFileAttributesA(attributed.c_str(), FILE_ATTRIBUTE_READONLY));
    // Finds out whether the attribute has an effect for the user running the test. If a file with
    // FILE_ATTRIBUTE_READONLY still opens for GENERIC_WRITE, setting the attribute would make no
    // fault at all, and the case needs the bind mount.
    HANDLE h = CreateFileA(attributed.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool attributeHolds = h == INVALID_HANDLE_VALUE;
    if (!attributeHolds)
        CloseHandle(h);
    // The file was just for the trial. Run puts its own FIRST.TXT there and sets the attribute
    // again in arrange.
    RemoveTree(dest);
    const char* bound = getenv("ONDRIX_FAULTS_READONLY");
    StubFault readOnly;
    readOnly.name = "read-only target";
    readOnly.earlier = {{"FIRST.TXT", Earlier("FIRST.TXT")}};
    // One failed target does not stop the others: three files are whole and only FIRST.TXT is
    // named in the warning. The removal must then leave the user's FIRST.TXT, which is why it is
    // the one entry left and carries the mark.
    readOnly.expected = {"wizard shown", "warning names FIRST.TXT",
                         "whole: KEEP.DAT, sub\\LAST.TXT, %WINDOWS%\\ZAPREM.EXE", "earlier FIRST.TXT intact", "exit 0",
                         "nothing written elsewhere", kRemoved, "after removal left: FIRST.TXT (earlier)"};
    if (attributeHolds) {
        readOnly.input = "FIRST.TXT (mode always) there before, read-only";
        readOnly.arrange = [dest]() -> std::string {
            return SetFileAttributesA((dest + "\\FIRST.TXT").c_str(), FILE_ATTRIBUTE_READONLY)
                       ? ""
                       : "cannot make it read-only";
        };
        Run(readOnly);
    } else if (bound && *bound) {
        readOnly.input = "FIRST.TXT (mode always) there before on a read-only bind mount (the read-only attribute "
                         "does not stop root under Wine); destination typed: T:\\Hostile RO";
        readOnly.destination = "T:\\Hostile RO";
        readOnly.earlierOutside = true;
        readOnly.watchAlso = {"T:\\"};
        // Run has already tried to clean the destination when this is called, so it checks that
        // the file on the mount is still there and has the text that the later comparison expects.
        readOnly.arrange = []() -> std::string {
            return Contents("T:\\Hostile RO\\FIRST.TXT") == Earlier("FIRST.TXT") ? "" : "no read-only FIRST.TXT on T:";
        };
        Run(readOnly);
    } else {
        // Entered in the table with the reason, so that a reader sees the case was left out and
        // does not take it for passed.
        Table().NotRun("Faults on the stub", readOnly.name, "FIRST.TXT (mode always) there before, read-only",
                       readOnly.expected,
                       "root under Wine may write a file with the read-only attribute, and no read-only mount "
                       "could be made here; the stub's path for a target it cannot open for writing is taken "
                       "by the held-open cases below");
    }

    StubFault readOnlyBackup;
    readOnlyBackup.name = "read-only target of a backup row";
    readOnlyBackup.input = "KEEP.DAT (mode backup) there before, read-only";
    readOnlyBackup.earlier = {{"KEEP.DAT", Earlier("KEEP.DAT")}};
    readOnlyBackup.arrange = [dest]() {
        return SetFileAttributesA((dest + "\\KEEP.DAT").c_str(), FILE_ATTRIBUTE_READONLY) ? ""
                                                                                         : "cannot make it read-only";
    };
    // The attribute stops writing to a file but not renaming it. The earlier KEEP.DAT can
    // therefore move to KEEP.bak and the new one takes its name without a warning; the removal
    // moves the backup back, so KEEP.DAT is left with the user's content.
    readOnlyBackup.expected = {"wizard shown", "no warning",
                               "whole: FIRST.TXT, KEEP.DAT, sub\\LAST.TXT, %WINDOWS%\\ZAPREM.EXE",
                               "earlier KEEP.DAT in KEEP.bak", "exit 0", "nothing written elsewhere", kRemoved,
                               "after removal left: KEEP.DAT (earlier)"};
    Run(readOnlyBackup);

    // Held open by this test program, without sharing, until the
    // installation has ended; the removal comes after it was let go. Such a
    // file can be neither replaced nor renamed: before its commit the run
    // shows the window of files in use, whose Cancel rolls it all back (exit
    // code 10); nothing is installed, so there is no log to remove.
    for (const char* name : {"FIRST.TXT", "KEEP.DAT"}) {
        // Static, so that arrange and release can share the handle without capturing it. One
        // variable is enough for both names because the runs follow each other and each release
        // sets it back.
        static HANDLE held = INVALID_HANDLE_VALUE;
        const std::string path = dest + "\\" + name;
        StubFault open;
        open.name = std::string("target held open without sharing: ") + name;
        open.input = std::string(name) + (std::string(name) == "FIRST.TXT" ? " (mode always)" : " (mode backup)") +
                     " there before, opened by another process with no sharing";
        open.earlier = {{name, Earlier(name)}};
        open.arrange = [path]() {
            // The 0 is the share mode. While this handle is open, other attempts to open the file
            // for reading, writing or deleting fail with a sharing violation, and a rename needs
            // such an open as well.
            held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            return held != INVALID_HANDLE_VALUE ? "" : "cannot open it";
        };
        open.release = []() {
            CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
        };
        open.remove = false;
        // Nothing is whole although only one file was held: cancelling undoes the other files too,
        // and ZAPREM.EXE with them.
        open.expected = {"wizard shown",
                         std::string("files in use: ") + name + ", cancelled",
                         "no file whole",
                         std::string("earlier ") + name + " intact",
                         "exit 0x0000000a",   // 10: cancelled by the user
                         "nothing written elsewhere"};
        Run(open);
    }
}

TEST_F(Faults, DestinationThatCannotBeCreated)
{
    const std::string blocker = m_scratch->Dir() + "\\blocker";
    ASSERT_TRUE(WriteFileBytes(blocker, "a file where a directory should be"));
    // Checked on the destination page, before anything is written.
    auto expected = [](const char* why) {
        return std::vector<std::string>{"wizard shown", std::string("refused: ") + why, "destination page kept",
                                        "cancelled", "no file written", "nothing written elsewhere"};
    };

    StubFault underFile;
    underFile.name = "destination below a file";
    underFile.input = "destination typed: <scratch>\\blocker\\Hostile Base, blocker being a file";
    underFile.destination = blocker + "\\Hostile Base";
    underFile.remove = false;
    underFile.refusedDestination = true;
    underFile.expected = expected("a file of that name is in the way");
    Run(underFile);
    // The file in the way must come out of the refusal unchanged, neither replaced by a directory
    // nor emptied.
    EXPECT_EQ("a file where a directory should be", Contents(blocker));

    StubFault noDrive;
    noDrive.name = "destination on a drive that does not exist";
    noDrive.input = "destination typed: Q:\\Hostile Base";
    noDrive.destination = "Q:\\Hostile Base";
    // The case means something only while Q: is unused. On a machine that has such a drive it is
    // reported as not run, with that reason.
    noDrive.arrange = []() { return GetDriveTypeA("Q:\\") == DRIVE_NO_ROOT_DIR ? "" : "drive Q: exists"; };
    noDrive.remove = false;
    noDrive.refusedDestination = true;
    noDrive.expected = expected("its drive or network share does not exist");
    Run(noDrive);
}

TEST_F(Faults, ProgramsShellFolderMissingOrTooLong)
{
    const std::string programs = ProgramsFolderAtStart();
    // Puts back the value read at the start of the test. The length counts the ending NUL, as
    // REG_SZ data should include it. As the release step it runs once the stub has ended and
    // before zaprem is started.
    auto restore = [programs]() {
        HKEY k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
            RegSetValueExA(k, "Programs", 0, REG_SZ, (const BYTE*)programs.c_str(), (DWORD)programs.size() + 1);
            RegCloseKey(k);
        }
    };
    // Builds an arrange step out of a pointer: null deletes the value, anything else is written as
    // the new one. The pointer itself is captured, so the string must still exist when Run calls
    // the step.
    auto setValue = [](const std::string* value) {
        return [value]() -> std::string {
            HKEY k;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS)
                return "cannot open the Shell Folders key";
            LONG r = value ? RegSetValueExA(k, "Programs", 0, REG_SZ, (const BYTE*)value->c_str(),
                                            (DWORD)value->size() + 1)
                           : RegDeleteValueA(k, "Programs");
            RegCloseKey(k);
            return r == ERROR_SUCCESS ? "" : "cannot change the Programs value";
        };
    };
    // Both faults give the same result. The four files are whole and the warning names just two
    // items, so a bad menu folder costs nothing else, and the removal still takes away the whole
    // destination.
    const std::vector<std::string> expected = {
        "wizard shown", "warning names Hostile Base, Hostile First",
        "whole: FIRST.TXT, KEEP.DAT, sub\\LAST.TXT, %WINDOWS%\\ZAPREM.EXE", "exit 0", "nothing written elsewhere",
        kRemoved, "after removal destination removed"};

    StubFault missing;
    missing.name = "Programs shell folder missing";
    missing.input = "HKCU ...\\Explorer\\Shell Folders has no value Programs";
    missing.arrange = setValue(nullptr);
    missing.release = restore;
    missing.expected = expected;
    Run(missing);

    static const std::string tooLong = "C:\\" + std::string(297, 'p');
    StubFault longValue;
    longValue.name = "Programs shell folder of 300 characters";
    longValue.input = "Programs = C:\\ and 297 more characters";
    longValue.arrange = setValue(&tooLong);
    longValue.release = restore;
    longValue.expected = expected;
    Run(longValue);
    // Writing the same value again does no harm. The check below makes sure that later tests find
    // the Programs folder as it was at the start.
    restore();
    EXPECT_EQ(programs, ProgramsFolder());
}

TEST_F(Faults, DiskFillsDuringExtraction)
{
    const char* disk = getenv("ONDRIX_FAULTS_DISK");
    // An unset variable becomes the empty string. That takes the branch for /dev/full below, but
    // arrange then reports that there is no small disk, and the stub is not started.
    const std::string mode = disk ? disk : "";
    StubFault full;
    full.name = "disk fills during extraction";
    full.fixture = "big.1";
    full.product = "Hostile Big";
    full.destination = "T:\\Hostile Big";
    full.watchAlso = {"T:\\"};
    // The package records how much its files take: the run is refused
    // before anything is written.
    const std::string noSpace = "message \"There is not enough free space for the installation on the drive of "
                                "\"T:\\Hostile Big\" (about 4 MiB are needed). Nothing was changed.\"";
    // zaprem asks its question first and only then finds that it cannot read the log, so
    // RemovalFact gets its Yes answered and this text in the closing box. The run was refused or
    // rolled back, so no log was written.
    const std::string notRemoved = "removal: The install log could not be read: T:\\Hostile Big\\install.log. "
                                   "Nothing was removed., exit 0";
    full.expected = {"wizard shown", "no completed page", noSpace, "no file whole", "exit 0",
                     "nothing written elsewhere", notRemoved, "after removal destination removed"};
    if (mode == "tmpfs") {
        full.input = "destination on T:, a 1 MiB tmpfs; BIG.TXT inflates to 3 MiB";
    } else {
        // The same path through the engine: the space check passes (T: is a
        // directory of the host's disk), writing BIG.TXT fails part way and
        // the run is rolled back. Wine deletes no device, so the link stays,
        // and with it the destination.
        full.input = "no tmpfs could be mounted: T: is a directory in which BIG.TXT is a link to /dev/full "
                     "(which Wine does not delete)";
        // The link to /dev/full is the fault itself and was made outside this program. Cleaning
        // the destination could take it away, and there would be nothing left to fill up.
        full.keepDestination = true;
        full.expected = {"wizard shown",
                         "no completed page",
                         "message \"The installation could not be completed: a file could not be written whole (the "
                         "disk may be full) (T:\\Hostile Big\\BIG.TXT). It was rolled back: nothing was changed.\"",
                         "no file whole",
                         "exit 0",
                         "nothing written elsewhere",
                         notRemoved,
                         "after removal left: BIG.TXT"};
    }
    full.arrange = [mode]() -> std::string {
        if (mode != "tmpfs" && mode != "devfull")
            return "no small disk as T: (run through tests/win32/faults/run-faults)";
        // Asked at run time, because the variable only says which kind of disk was intended, not
        // that it is mapped.
        return DirExists("T:\\") ? "" : "drive T: is missing";
    };
    Run(full);

    // The disk fills while BIG.TXT (mode always) replaces a file the user
    // had there.
    StubFault replacing = full;
    // Starts as a copy of the case above and keeps its package, destination, watched tree and
    // arrange step. Run takes its argument by value, so that case has not been altered by its own
    // run.
    replacing.name = "disk fills while an earlier file is replaced";
    replacing.earlier = {{"BIG.TXT", Earlier("BIG.TXT")}};
    // The space check refuses the run before BIG.TXT is touched. The user's file therefore stays
    // in place without a backup, and is the one thing left after zaprem has found no log.
    replacing.expected = {"wizard shown",
                          "no completed page",
                          noSpace,
                          "no file whole",
                          "earlier BIG.TXT intact",
                          "exit 0",
                          "nothing written elsewhere",
                          notRemoved,
                          "after removal left: BIG.TXT (earlier)"};
    if (mode == "tmpfs") {
        replacing.input = "as above, with a BIG.TXT of the user's there before";
        Run(replacing);
    } else {
        Table().NotRun("Faults on the stub", replacing.name, "as above, with a BIG.TXT of the user's there before",
                       replacing.expected, "without a small disk BIG.TXT's place is taken by the link to /dev/full");
    }
}

// ---------------------------------------------------------------- the sealed log

// zaprem on the log an installation wrote: its check value first, then the
// log changed by `change` (when given), then zaprem asked (Yes) or run with
// /S; what it said and what it left.
std::vector<std::string> SealedRemovalFacts(const std::string& dest, const std::string& product,
                                            const std::function<void(std::string*)>& change, bool quiet)
{
    std::vector<std::string> facts;
    const std::string log = dest + "\\install.log";
    const std::string key = std::string(kUninstallKey) + "\\" + product;
    // Stays empty when the key or the value is missing, or the value is not a string. The size
    // from the registry counts the ending NUL, so 65 bytes give the 64 hex digits of a SHA-256.
    std::string check;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) == ERROR_SUCCESS) {
        char buffer[128];
        DWORD type = 0, size = sizeof buffer;
        if (RegQueryValueExA(k, "InstallLogSHA256", nullptr, &type, (BYTE*)buffer, &size) == ERROR_SUCCESS &&
            type == REG_SZ && size > 0)
            check.assign(buffer, size - 1);
        RegCloseKey(k);
    }
    // Compared before the log is changed. Only when the two agree at first can a later refusal be
    // put down to the change.
    facts.push_back(check.empty() ? "no check value"
                    : check == Sha256Hex(Contents(log)) ? "check value is the log's SHA-256"
                                                        : "check value " + check + " is not the log's");
    if (change) {
        // The file is rewritten but the value in the registry is left alone, so the stored hash no
        // longer fits the bytes.
        std::string bytes = Contents(log);
        change(&bytes);
        if (!WriteFileBytes(log, bytes))
            facts.push_back("cannot change the log");
    }
    Process p;
    // With /S no box is waited for, and the exit code alone tells the result: the rows below
    // expect 0 for a removal and 2 for a refusal.
    if (quiet) {
        if (!p.Start(WinePath(ZAPREM_EXE) + " /S " + log))
            facts.push_back("cannot start zaprem");
        else
            facts.push_back("zaprem /S: " + ExitFact(p));
    } else if (!p.Start(WinePath(ZAPREM_EXE) + " " + log)) {
        facts.push_back("cannot start zaprem");
    } else {
        MessageBoxInfo box, closing;
        if (!WaitMessageBox(p, &box, kCaseWaitMs)) {
            facts.push_back("no message; " + ExitFact(p));
        } else if (box.text == kConfirmText) {
            AnswerMessageBox(p, box, IDYES);
            if (WaitMessageBox(p, &closing, kCaseWaitMs)) {
                AnswerMessageBox(p, closing, IDOK);
                facts.push_back("asked; removal: " + closing.text + ", " + ExitFact(p));
            } else {
                facts.push_back("asked; no closing message; " + ExitFact(p));
            }
        } else {
            AnswerMessageBox(p, box, IDOK);
            facts.push_back("not asked; \"" + box.text + "\" (caption \"" + box.caption + "\"), " + ExitFact(p));
        }
    }
    facts.push_back("after removal " + LeftIn(dest, {}));
    // The Uninstall key has to go with a completed removal and stay after a refusal, since the
    // product is then still installed.
    facts.push_back(RegKeyExists(HKEY_LOCAL_MACHINE, key) ? "key kept" : "key gone");
    return facts;
}

TEST_F(Faults, InstalledLogIsSealed)
{
    const std::string dest = ProgramFilesDir() + "\\Hostile Base";
    const std::string log = dest + "\\install.log";
    // The facts common to the rows: those of the installation, followed by the first one from
    // SealedRemovalFacts. The rows add what follows it.
    const std::vector<std::string> installed = {"wizard shown", "no warning",
                                                "whole: FIRST.TXT, KEEP.DAT, sub\\LAST.TXT, %WINDOWS%\\ZAPREM.EXE",
                                                "exit 0", "nothing written elsewhere",
                                                "check value is the log's SHA-256"};
    // (KEEP.DAT's backup mode gives the package its hash file beside the log.)
    const std::string kept = "after removal left: FIRST.TXT, KEEP.DAT, install.cfh, install.log, sub\\, sub\\LAST.TXT";
    // One byte: the CopyFile line of FIRST.TXT names FIRST.TXU instead.
    auto oneByte = [](std::string* bytes) {
        const size_t at = bytes->find("FIRST.TXT");
        // FIRST.TXT has nine characters, so offset 8 is its last T. The log keeps its length and
        // its lines stay well formed; just the hash can show the change. If the name were not
        // found, the log would stay as it was and the expected refusal would not come.
        if (at != std::string::npos)
            (*bytes)[at + 8] = 'U';
    };
    // A line a user would add: the removal of a file of the system's (a
    // stand-in, so that a fault here does not wreck the prefix).
    static const std::string systemFile = WindowsDir() + "\\system32\\ondrix-system-file.dll";
    auto addLine = [](std::string* bytes) {
        const size_t at = bytes->find("\r\n");
        // Two characters behind the CR of the first line is the start of the second. The
        // Application line stays first, and the log still has the form of a real one.
        if (at != std::string::npos)
            bytes->insert(at + 2, "CopyFile " + systemFile + "\r\n");
    };
    // Put together from the texts zaprem itself uses, so a new wording does not break the
    // comparison. Shown in a box the refusal ends with exit code 0, unlike with /S.
    const std::string refused = "not asked; \"" + std::string(kNotRemovedTexts[static_cast<int>(RemovalFailure::LogChanged)]) + log + kNothingRemovedText +
                                "\" (caption \"Hostile Base 1.0\"), exit 0";

    struct Row
    {
        const char* name;
        const char* input;
        // Null leaves the log as the installation wrote it.
        std::function<void(std::string*)> change;
        bool quiet;
        std::vector<std::string> after;
    };
    // The unchanged log is run both with the question and with /S, to show that the check lets a
    // good log through. Without these two rows a zaprem that refused every log would pass.
    const Row rows[] = {
        {"sealed log, unchanged", "zaprem on the installed log as it was written", nullptr, false,
         {"asked; removal: Uninstall successfull!, exit 0", "after removal destination removed", "key gone"}},
        {"sealed log, unchanged, /S", "zaprem /S on the installed log as it was written", nullptr, true,
         {"zaprem /S: exit 0", "after removal destination removed", "key gone"}},
        {"sealed log changed by one byte", "after the installation one byte of install.log: FIRST.TXT -> FIRST.TXU",
         oneByte, false, {refused, kept, "key kept"}},
        {"sealed log changed by one byte, /S", "as above, zaprem /S", oneByte, true,
         {"zaprem /S: exit 0x00000002", kept, "key kept"}},
        {"sealed log with a line added", "a user adds CopyFile of a file in %WINDOWS%\\system32 as its second line",
         addLine, false, {refused, kept, "key kept"}},
    };
    for (const Row& row : rows) {
        StubFault f;
        f.section = "Install log sealed";
        f.name = row.name;
        f.input = row.input;
        const auto change = row.change;
        const bool quiet = row.quiet;
        f.removal = [change, quiet](const std::string& d) {
            return SealedRemovalFacts(d, "Hostile Base", change, quiet);
        };
        // Made anew for each row and before the first snapshot, so it is not reported as a write
        // outside the destination. The lambda captures nothing because systemFile is static.
        f.arrange = []() { return WriteFileBytes(systemFile, "the system's own") ? "" : "cannot make it"; };
        f.expected = installed;
        f.expected.insert(f.expected.end(), row.after.begin(), row.after.end());
        Run(f);
        // Checked after each row, though one row alone names this file in the log. There it shows
        // that a refused log has none of its lines carried out.
        EXPECT_EQ("the system's own", Contents(systemFile)) << row.name;
        DeleteFileA(systemFile.c_str());
    }
}

// ---------------------------------------------------------------- zaprem

struct LogFault
{
    std::string name;
    std::string input;
    std::vector<std::string> files;              // made before, relative to the case directory
    std::vector<std::string> dirs;
    // A function, because the lines hold absolute paths and the case directory is known only when
    // Run has built it.
    std::function<std::string(const std::string& dir)> log;   // the log's bytes
    std::vector<std::string> expected;
};

// Each case: its files, its log as bytes, zaprem started on it; then what
// changed below the case directory (and anywhere on C:) is compared.
class ZapremLogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { SkipWindowManagerWaits("zaprem.exe"); }

    // Writes the files and the log by hand, with no installation before. No check value is set
    // here, so these cases are about how zaprem reads and carries out the lines.
    void Run(const LogFault& f)
    {
        SCOPED_TRACE(f.name);
        // The name has a space in it, and RemovalFact puts the log's path on the command line
        // without quotes. The cases can therefore pass only if zaprem takes everything behind its
        // own name as one path.
        const std::string dir = TempDir() + "\\hostile\\zaprem\\My App";
        ASSERT_TRUE(RemoveTree(dir));
        ASSERT_TRUE(MakeDirs(dir));
        // Directories come before files, since a file such as DATA\mine.txt needs its directory.
        for (const std::string& d : f.dirs)
            ASSERT_TRUE(MakeDirs(dir + "\\" + d));
        for (const std::string& name : f.files)
            ASSERT_TRUE(WriteFileBytes(dir + "\\" + name, "file " + name + "\r\n"));
        const std::string log = dir + "\\install.log";
        ASSERT_TRUE(WriteFileBytes(log, f.log(dir)));

        const Watch watch = StandardWatch();
        // Taken when the files and the log are in place, so the difference is the work of zaprem
        // alone, which runs inside RemovalFact on the next line.
        const Snapshot before = watch.Take();
        std::vector<std::string> observed = {RemovalFact(log)};
        std::vector<std::string> changes;
        // No place is allowed here, so a change anywhere in the watched trees is listed.
        for (std::string c : Changes(before, watch.Take(), {})) {
            const size_t at = c.find(dir);
            // Cuts the case directory out of the text: "gone" with the directory itself becomes
            // "gone My App", and with a file below it "gone a.txt". A change elsewhere keeps its
            // full path and so stands out.
            if (at != std::string::npos)
                c = c.substr(0, at) + (c.size() == at + dir.size() ? "My App" : c.substr(at + dir.size() + 1));
            changes.push_back(c);
        }
        // Sorted after the shortening, by byte value, so capitals come before small letters: "gone
        // My App" stands before "gone a.txt". The expected texts have to follow this order.
        std::sort(changes.begin(), changes.end());
        observed.push_back(changes.empty() ? "nothing changed" : "changes: " + Join(changes, ", "));
        Table().Add("Faults on zaprem", f.name, f.input, f.expected, observed);
        EXPECT_EQ(Join(f.expected, "; "), Join(observed, "; "));
        RemoveTree(dir);
    }
};

std::string Lines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\r\n";
    return s;
}

TEST_F(ZapremLogs, HostileLogs)
{
    // Every log ends with lines that must still be done: a.txt deleted and
    // the directory removed when it is empty.
    auto tail = [](const std::string& dir) { return Lines({"CopyFile " + dir + "\\a.txt", "CreateFolder " + dir}); };
    // No line of the logs names install.log, yet it is expected to go in each case; the directory
    // could not be removed while it was still there.
    const std::string allGone = "changes: gone My App, gone a.txt, gone install.log";
    // "Run " has four characters, so 506, 507 and 1996 more give lines of 510, 511 and 2000. The
    // last is read as three parts of 510 and one of 470. The parts behind the first begin with no
    // known word, and the lines of tail must still be carried out after them.
    std::vector<LogFault> cases = {
        {"missing files", "CopyFile lines for two files that are not there, then a.txt", {"a.txt"}, {},
         [tail](const std::string& d) {
             // One missing file lies in a directory that exists, the other in one that does not.
             // Neither may stop the lines behind it or change the closing message.
             return Lines({"Application Hostile Log 1.0", "CopyFile " + d + "\\gone.txt",
                           "CopyFile C:\\nowhere\\at\\all.txt"}) + tail(d);
         },
         {kRemoved, allGone}},
        {"non-empty directories", "CreateFolder of DATA, which holds a file of the user's, and of the destination",
         {"a.txt", "DATA\\mine.txt", "DATA\\installed.dat"}, {"DATA"},
         [tail](const std::string& d) {
             // The file of the user stays, so DATA is not empty and cannot be removed, and neither
             // can the directory above it. That is why the expected changes name three files and
             // no directory.
             return Lines({"Application Hostile Log 1.0", "CopyFile " + d + "\\DATA\\installed.dat",
                           "CreateFolder " + d + "\\DATA"}) + tail(d);
         },
         {kRemoved, "changes: gone DATA\\installed.dat, gone a.txt, gone install.log"}},
        {"Rename whose backup is gone", "CopyFile and Rename of b.txt with no b.bak; Rename of u.txt with no u.bak",
         {"a.txt", "b.txt", "u.txt"}, {},
         [tail](const std::string& d) {
             // b.txt goes by its CopyFile line, and there is no backup to put in its place. u.txt
             // has only a Rename line: with no backup it must be left alone, and because it stays,
             // the case directory stays too.
             return Lines({"Application Hostile Log 1.0", "CopyFile " + d + "\\b.txt",
                           "Rename \"" + d + "\\b.txt\" \"" + d + "\\b.bak\"",
                           "Rename \"" + d + "\\u.txt\" \"" + d + "\\u.bak\""}) + tail(d);
         },
         {kRemoved, "changes: gone a.txt, gone b.txt, gone install.log"}},
        {"line of 510 characters", "a Run line of exactly 510 characters", {"a.txt"}, {},
         [tail](const std::string& d) { return Lines({"Run " + std::string(506, 'r')}) + tail(d); },
         {kRemoved, allGone}},
        {"line of 511 characters", "a Run line of 511 characters (read as 510 and 1)", {"a.txt"}, {},
         [tail](const std::string& d) { return Lines({"Run " + std::string(507, 'r')}) + tail(d); },
         {kRemoved, allGone}},
        {"line of 2000 characters", "a Run line of 2000 characters (read in four parts)", {"a.txt"}, {},
         [tail](const std::string& d) { return Lines({"Run " + std::string(1996, 'r')}) + tail(d); },
         {kRemoved, allGone}},
        {"CopyFile line of 2000 characters", "its path cut at 501 characters names no file", {"a.txt"}, {},
         [tail](const std::string& d) {
             const std::string head = "CopyFile " + d + "\\";
             // Filled up to 2000 characters whatever the length of the case directory. The first
             // part read has 510, and without the nine of "CopyFile " that leaves the path of 501.
             return Lines({head + std::string(2000 - head.size(), 'x')}) + tail(d);
         },
         {kRemoved, allGone}},
        {"garbage bytes", "200 bytes of every value but NUL, LF, CR and Ctrl-Z, then a line with a NUL in it",
         {"a.txt"}, {},
         [tail](const std::string& d) {
             std::string g;
             unsigned state = 7;
             while (g.size() < 200) {
                 // A fixed start value makes the same bytes in each run, so a failure can be
                 // repeated. The unsigned product wraps at 32 bits by definition. From 7 the first
                 // state is 3429651764, and its bits 16 to 23 give 108, the letter l.
                 state = state * 1103515245u + 12345u;
                 const char c = static_cast<char>((state >> 16) & 0xFF);
                 // CR and LF would split the line, and NUL and 0x1A are tried apart from it, in
                 // the next line of this log and in the last case. A rejected byte is not counted,
                 // so the loop goes on until 200 are kept.
                 if (c != 0 && c != '\n' && c != '\r' && c != 0x1A)
                     g += c;
             }
             // The length 7 is given because the text has a NUL inside; without it the string
             // would end there and hold just the five characters "Run x".
             return "Application Hostile Log 1.0\r\n" + g + "\r\n" + std::string("Run x\0y", 7) + "\r\n" + tail(d);
         },
         {kRemoved, allGone}},
        {"Ctrl-Z byte", "the byte 0x1A in the product name of the first line", {"a.txt"}, {},
         [tail](const std::string& d) { return "Application Hostile\x1ALog 1.0\r\n" + tail(d); },
         {kRemoved, allGone}},
    };
    for (const LogFault& f : cases)
        Run(f);
}

}  // namespace
