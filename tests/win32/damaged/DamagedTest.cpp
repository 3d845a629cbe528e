// Damaged packages on the real stub. The table of cases is made here, from
// the bytes of one sound package (fixtures/hostile/base.1): cut at every
// field boundary of its record and inside each body, fields and bodies
// changed one at a time (with the record's checksum made right again, so
// that each case reaches the check it is about), and self-extracting
// installers with bad trailers. Each case is written as install.1 (or
// setup.exe) beside a copy of stub.exe in one scratch directory, and the
// stub is started there.
//
// A record that cannot be read whole, bodies that do not end exactly at the
// package's end or at its check block, and a package whose check block does
// not match must give the "damaged" message before any page, and nothing
// written anywhere; with /S, exit code 1 and nothing written. A record that is sound but followed by damaged
// bodies installs what it can: the failed-files warning names exactly the
// files that could not be written, every other file is whole, and the file
// that was there before a backup row is still there. Every case ends within
// bounded waits; every change on drive C: and below the Uninstall key is
// checked against the places the installation may write.
#include "Hostile.h"
#include "PackageImage.h"

#include "package/CheckBlock.h"
#include "package/PackageLayout.h"
#include "stub/resource.h"
#include "tests/common/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace gd;
using namespace hostile;

namespace {

const char kHostBuild[] = ONDRIX_HOST_BUILD;
// The destination, the Uninstall key and the Programs folder checked below are built from this
// name, so it has to equal the product name recorded in base.1. Its 12 characters are also what
// the "one too large" length of 13 counts on.
const char kProduct[] = "Hostile Base";
// Put in place as KEEP.DAT before an installing case and looked for afterwards in KEEP.DAT and
// KEEP.bak. It must differ from the package's own KEEP.DAT, or a replaced file could not be told
// from an untouched one.
const char kEarlierKeep[] = "The user's own KEEP.DAT, there before the installation.\r\n";

// Read on the first call and then shared by all tests in the program. A failed read does not stop
// here: it shows in the error member, which SetUp checks before a test uses the image. Cases work
// on copies, as the object is const.
const Fixture& TheBase()
{
    static const Fixture base = ReadFixture(std::string(kHostBuild) + "\\fixtures\\hostile\\base.1");
    return base;
}

std::string Destination()
{
    return ProgramFilesDir() + "\\" + kProduct;
}

// The uninstaller goes to the Windows directory, outside the product's own, so Clean and the list
// of allowed places have to name it separately.
std::string ZapremPath()
{
    return WindowsDir() + "\\ZAPREM.EXE";
}

// The key without its hive: Clean passes HKEY_LOCAL_MACHINE beside it, while RunCase puts "HKLM\"
// in front to match the way a snapshot names keys.
std::string ProductKey()
{
    return std::string(kUninstallKey) + "\\" + kProduct;
}

// Where a body's file goes.
std::string TargetOf(const std::string& body)
{
    // Body names double as paths relative to the destination, so "sub\LAST.TXT" lands in its
    // subdirectory. The uninstaller is the exception.
    return body == "uninstaller" ? ZapremPath() : Destination() + "\\" + body;
}

// Expected and observed paths both go through this, so that facts can be compared as text whatever
// the destination of the machine is.
std::string Short(const std::string& item)
{
    return ShortItem(item, Destination());
}

// One result table for the whole program, opened on first use. Rows from all tests are collected
// in it, whether their case passed or not.
Results& Table()
{
    static Results results(RESULTS_FILE);
    return results;
}

// Removes everything an installation of the product may have left.
void Clean()
{
    // Runs before and after each case. Results are ignored on purpose: after a case that wrote
    // nothing, none of these things exist, and that is no error.
    RemoveTree(Destination());
    DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey());
    DeleteFileA(ZapremPath().c_str());
    RemoveTree(ProgramsFolderAtStart() + "\\" + kProduct);
}

// ---------------------------------------------------------------- cases

enum class Expect
{
    Damaged,    // the damaged message, nothing written
    Loads,      // the wizard opens; cancelled, nothing written
    Installs    // the wizard installs what it can
};

// One row of a table: the bytes to start the stub with and what should be seen. A case left at its
// defaults is an empty install.1 that must be refused as damaged, which is how the zero-byte case
// below is made.
struct Case
{
    std::string section;
    std::string name;
    std::string input;
    std::string bytes;
    bool setup = false;                     // bytes are a self-extracting setup.exe
    Expect expect = Expect::Damaged;
    bool silentToo = false;                 // Damaged: also run with /S
    // Loads: a fact read from the welcome page, and how to read it.
    std::string welcomeFact;
    // Called once the welcome page is up, just before the wizard is cancelled. Its answer must
    // equal welcomeFact for the case to pass, so the two are set together.
    std::function<std::string(HWND page)> readWelcome;
    // Installs: the bodies whose files cannot be written, and the warning's
    // items when they are not those files' targets.
    std::vector<std::string> failed;
    // Needed when the warning cannot show a target, as for a path too long to expand, which is
    // named in its unexpanded form.
    std::vector<std::string> items;
};

// Writes down the facts a case should give. RunCase and InstallFacts build the observed list
// separately, and the two are compared as joined text, so wording and order must agree here and
// there: a fact changed on one side has to be changed on the other.
std::vector<std::string> ExpectedFacts(const Case& c)
{
    switch (c.expect) {
    case Expect::Damaged:
        // With a window, the program ends with 0 once the message is answered; the same package
        // under /S must end with 1. The /S fact stands before the fact about writes because
        // RunCase looks for changes after both runs.
        if (c.silentToo)
            return {"damaged message", "exit 0", "/S: exit 0x00000001", "nothing written"};
        return {"damaged message", "exit 0", "nothing written"};
    case Expect::Loads: {
        std::vector<std::string> facts = {"wizard shown"};
        if (!c.welcomeFact.empty())
            facts.push_back(c.welcomeFact);
        facts.push_back("cancelled, exit 10");
        facts.push_back("nothing written");
        return facts;
    }
    case Expect::Installs:
        break;
    }
    std::vector<std::string> facts = {"wizard shown"};
    std::vector<std::string> items = c.items;
    // An empty list here means that the case gave no items of its own, so the targets of the
    // failed bodies are expected. With no failed bodies either, the list stays empty and "no
    // warning" is expected.
    if (items.empty()) {
        for (const std::string& b : c.failed)
            items.push_back(TargetOf(b));
    }
    std::vector<std::string> shortItems;
    for (const std::string& i : items)
        shortItems.push_back(Short(i));
    facts.push_back(items.empty() ? "no warning" : "warning names " + Join(shortItems, ", "));
    std::vector<std::string> whole;
    // The same four names in the same order as in InstallFacts, since the order shows in the
    // joined text. The readme and the licence are bodies too, but no files are installed from
    // them.
    for (const char* b : {"FIRST.TXT", "KEEP.DAT", "sub\\LAST.TXT", "uninstaller"}) {
        if (std::find(c.failed.begin(), c.failed.end(), b) == c.failed.end())
            whole.push_back(Short(TargetOf(b)));
    }
    facts.push_back(whole.empty() ? "no file whole" : "whole: " + Join(whole, ", "));
    // The backup row has two outcomes. If KEEP.DAT can be written, the earlier file moves to
    // KEEP.bak and the log records both steps; if it cannot, the earlier file must be in its old
    // place, with no backup and no log line.
    const bool keepFailed = std::find(c.failed.begin(), c.failed.end(), "KEEP.DAT") != c.failed.end();
    facts.push_back(keepFailed ? "earlier KEEP.DAT intact, no backup" : "earlier KEEP.DAT in KEEP.bak");
    facts.push_back(keepFailed ? "log: no KEEP.DAT line" : "log: Rename and CopyFile of KEEP.DAT");
    facts.push_back("exit 0");
    facts.push_back("nothing written elsewhere");
    return facts;
}

// Drives the installation to its end, then reads what it left: the warning, the four files, the
// backup and the log. Anything unexpected becomes a fact of its own rather than an assertion, so
// it shows in the comparison beside the facts that were right.
std::vector<std::string> InstallFacts(Process& p, const std::string& logPath)
{
    std::vector<std::string> facts;
    InstallRun run = DriveInstall(p);
    // No expected list holds a trouble text, so a wizard that did not get through to Finish fails
    // the case even if the files happen to be right.
    if (!run.trouble.empty())
        facts.push_back(run.trouble);
    std::vector<std::string> items;
    if (!run.warned)
        facts.push_back("no warning");
    else if (ParseWarning(run.warning, &items)) {
        std::vector<std::string> shortItems;
        for (const std::string& i : items)
            shortItems.push_back(Short(i));
        facts.push_back("warning names " + Join(shortItems, ", "));
    } else {
        // A box that is not the failed-files warning is quoted in full, so that the result shows
        // what came up instead.
        facts.push_back("message \"" + run.warning.text + "\" (caption \"" + run.warning.caption + "\")");
    }

    const Fixture& base = TheBase();
    std::vector<std::string> whole, broken;
    for (const char* b : {"FIRST.TXT", "KEEP.DAT", "sub\\LAST.TXT", "uninstaller"}) {
        const std::string now = Contents(TargetOf(b));
        // Compared with the inflated content of the sound package, so "whole" means byte for byte.
        // at() throws for a name the fixture does not hold instead of adding an empty entry.
        if (now == base.inflated.at(b))
            whole.push_back(Short(TargetOf(b)));
        else if (now != "<none>" && !(std::string(b) == "KEEP.DAT" && now == kEarlierKeep))
            broken.push_back(Short(TargetOf(b)));
    }
    facts.push_back(whole.empty() ? "no file whole" : "whole: " + Join(whole, ", "));
    if (!broken.empty())
        facts.push_back("not whole: " + Join(broken, ", "));

    const std::string keep = Destination() + "\\KEEP.DAT";
    const std::string bak = Destination() + "\\KEEP.bak";
    // Both conditions matter: the earlier text in KEEP.DAT with a KEEP.bak beside it is not
    // "intact, no backup". If the text is in neither place as expected, the user's file counts as
    // lost.
    if (Contents(keep) == kEarlierKeep && !FileExists(bak))
        facts.push_back("earlier KEEP.DAT intact, no backup");
    else if (Contents(bak) == kEarlierKeep)
        facts.push_back("earlier KEEP.DAT in KEEP.bak");
    else
        facts.push_back("earlier KEEP.DAT lost");

    std::string log;
    if (!ReadFileBytes(logPath, &log)) {
        facts.push_back("no install.log");
    } else {
        std::vector<std::string> keepLines;
        for (const std::string& line : testtext::SplitLines(log)) {
            // The dot makes this catch lines naming KEEP.DAT as well as KEEP.bak.
            if (line.find("KEEP.") != std::string::npos)
                keepLines.push_back(line);
        }
        // Compared as a whole list, so the CopyFile line must come first, the Rename line second,
        // and no further line may name either file.
        const std::vector<std::string> renamed = {"CopyFile " + keep, "Rename \"" + keep + "\" \"" + bak + "\""};
        if (keepLines.empty())
            facts.push_back("log: no KEEP.DAT line");
        else if (keepLines == renamed)
            facts.push_back("log: Rename and CopyFile of KEEP.DAT");
        else
            facts.push_back("log: " + Join(keepLines, " | "));
    }
    // Asked for last because DriveInstall returns without waiting for the program to end.
    facts.push_back(ExitFact(p));
    return facts;
}

// Runs one case from a clean machine to a clean machine: writes the package, notes the state
// before, starts the stub, reacts to the first window it shows, and compares the facts. A failed
// ASSERT returns from this function alone, so the remaining cases still run, and each begins with
// its own Clean.
void RunCase(Scratch& scratch, const Case& c)
{
    SCOPED_TRACE(c.section + ": " + c.name);
    Clean();
    const bool put = c.setup ? scratch.PutSetup(c.bytes) : scratch.PutPackage(c.bytes);
    ASSERT_TRUE(put) << "cannot write the package of " << c.name;
    // The earlier KEEP.DAT gives the backup row something to back up. The other kinds of case must
    // write nothing, so they start without a destination directory.
    if (c.expect == Expect::Installs) {
        ASSERT_TRUE(MakeDirs(Destination()));
        ASSERT_TRUE(WriteFileBytes(Destination() + "\\KEEP.DAT", kEarlierKeep));
    }
    const Watch watch = StandardWatch();
    // Taken after the package and the earlier KEEP.DAT are written, so that the test's own files
    // do not count as changes made by the stub.
    const Snapshot before = watch.Take();

    std::vector<std::string> observed;
    Process p;
    if (!scratch.Start(&p)) {
        observed.push_back("cannot start the stub");
    } else {
        MessageBoxInfo box;
        // The stub is handled by what it does, not by what the case expects. A wizard where a
        // message was due is therefore recorded and cancelled, and the comparison at the end
        // reports the difference.
        switch (WaitFirstSight(p, &box)) {
        case Sight::Message:
            observed.push_back(MessageFact(box));
            // Presses the first button the box has, or OK when no button could be read, so that
            // the program can go on to its exit.
            AnswerMessageBox(p, box, box.buttons.empty() ? IDOK : box.buttons[0]);
            observed.push_back(ExitFact(p));
            break;
        case Sight::Wizard:
            observed.push_back("wizard shown");
            // Whether to install is decided by the case: a wizard that opens for a package
            // expected to be damaged is cancelled below, not driven through.
            if (c.expect == Expect::Installs) {
                for (const std::string& f : InstallFacts(p, Destination() + "\\install.log"))
                    observed.push_back(f);
                break;
            }
            // The page is waited for before it is read. If it does not come in time, no fact is
            // added, and the missing fact fails the case.
            if (c.readWelcome && WaitPage(p, kWelcome, nullptr, kCaseWaitMs))
                observed.push_back(c.readWelcome(VisiblePage(FindWizard(p))));
            observed.push_back(CancelFact(p));
            break;
        case Sight::Exited:
            observed.push_back("ended without a window, " + ExitFact(p));
            break;
        case Sight::Nothing:
            observed.push_back("no window within 20 s");
            observed.push_back(ExitFact(p));
            break;
        }
    }
    // The same package once more, unattended, after the first run. Both runs lie between the two
    // snapshots, so the "nothing written" fact covers them together.
    if (c.silentToo) {
        Process q;
        observed.push_back(scratch.Start(&q, " /S") ? "/S: " + ExitFact(q) : "/S: cannot start the stub");
    }
    std::vector<std::string> allowed;
    // The list is empty for cases that must not install, so any change the watch sees is reported.
    // An installing case may change these four places, and their content is checked by
    // InstallFacts instead.
    if (c.expect == Expect::Installs) {
        allowed = {Destination(), ZapremPath(), ProgramsFolderAtStart() + "\\" + kProduct,
                   std::string("HKLM\\") + ProductKey()};
    }
    observed.push_back(WritesFact(Changes(before, watch.Take(), allowed),
                                  c.expect == Expect::Installs ? "nothing written elsewhere" : "nothing written"));
    const std::vector<std::string> expected = ExpectedFacts(c);
    // Added before the comparison, so that a failing case has its row in the table as well.
    // Joining the lists makes a failure print both sides as one line each.
    Table().Add(c.section, c.name, c.input, expected, observed);
    EXPECT_EQ(Join(expected, "; "), Join(observed, "; "));
    Clean();
}

// Holds the scratch directory with the copy of the stub and runs lists of cases in it one after
// another. Tests only build their list and hand it to Run; all checking is done in RunCase.
class Damaged : public ::testing::Test
{
protected:
    // Cases start the program under either of two names, stub.exe with install.1 beside it or
    // setup.exe on its own, so both are set up. The Programs folder is asked for here, ahead of
    // any installation, and the value is dropped.
    static void SetUpTestSuite()
    {
        SkipWindowManagerWaits("stub.exe");
        SkipWindowManagerWaits("setup.exe");
        ProgramsFolderAtStart();
    }
    void SetUp() override
    {
        // The fixture's error comes first because all cases are derived from its bytes. When one
        // of these assertions fails, the test body is skipped, but TearDown still runs.
        ASSERT_EQ("", TheBase().error);
        ASSERT_FALSE(ProgramsFolderAtStart().empty());
        m_scratch.reset(new Scratch(TempDir() + "\\hostile\\damaged", WinePath(STUB_EXE)));
        ASSERT_FALSE(m_scratch->StubBytes().empty());
    }
    void TearDown() override
    {
        m_scratch.reset();
        Clean();
    }
    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            RunCase(*m_scratch, c);
    }

    // A case on a changed copy of the sound package.
    static Case Changed(const char* section, const std::string& name, const std::string& input, Expect expect,
                        const std::function<void(PackageImage&)>& change, bool keepChecksum = false)
    {
        // A copy, since the sound package is shared by all tests and the change must not reach the
        // next case.
        PackageImage image = TheBase().image;
        change(image);
        Case c;
        c.section = section;
        c.name = name;
        c.input = input;
        // Without keepChecksum the record's checksum is worked out again after the change, so the
        // stub gets past it to the check the case is about. The cases about the checksum itself
        // pass true, or their wrong value would be put right here.
        c.bytes = image.Bytes(keepChecksum);
        c.expect = expect;
        return c;
    }

    // Made anew for each test in SetUp and released in TearDown.
    std::unique_ptr<Scratch> m_scratch;
};

// The bodies whose ends lie beyond offset: a package cut there cannot give
// them whole.
std::vector<std::string> BodiesCutAt(const PackageImage& image, size_t offset)
{
    std::vector<std::string> cut;
    for (const Body& b : image.bodies) {
        const size_t end = image.BodyOffset(b.name) + (b.compressed ? 8 : 4) + b.content.size();
        if (end > offset && b.name != "readme" && b.name != "licence")
            cut.push_back(b.name);
    }
    return cut;
}

// ---------------------------------------------------------------- truncation

TEST_F(Damaged, CutAtEveryFieldBoundaryAndInsideEachBody)
{
    const Fixture& base = TheBase();
    std::vector<Case> cases;
    for (const Boundary& b : base.image.Boundaries()) {
        Case c;
        // Behind the record, only a cut that takes exactly the extension
        // record and the check block away leaves a package that is whole (in
        // the layout without them).
        const bool whole = b.offset == base.image.LastBodyEnd();
        // Offsets come from the image but are applied to the bytes as read, so the image has to
        // describe the fixture byte for byte.
        c.section = b.inRecord ? "Cut in the record" : "Cut in the bodies and the check block";
        c.name = b.label;
        c.input = "the first " + std::to_string(b.offset) + " of " + std::to_string(base.bytes.size()) + " bytes";
        c.bytes = base.bytes.substr(0, b.offset);
        // The whole package left by that one cut lists no failed bodies, so its installation must
        // give no warning and all four files complete.
        c.expect = whole ? Expect::Installs : Expect::Damaged;
        c.silentToo = !b.inRecord && !whole;
        cases.push_back(c);
    }
    Run(cases);
}

// ---------------------------------------------------------------- record fields

TEST_F(Damaged, ChecksumAndStringLengths)
{
    const char* section = "Record fields";
    // Changes the text and lets its length field follow, so that the record stays well formed and
    // only the size of the string is tested.
    auto company = [](size_t n) {
        return [n](PackageImage& im) { im.F("company").text = std::string(n, 'c'); };
    };
    // Changes the stored length and leaves the text as it is, so that the field claims bytes it
    // does not have.
    auto length = [](const char* field, uint32_t n) {
        return [field, n](PackageImage& im) {
            im.F(field).lengthSet = true;
            im.F(field).length = n;
        };
    };
    // The full text is compared, not just its size, so a company cut short or altered on the way
    // to the page is reported by its character count.
    auto companyShown = [](HWND page) {
        const std::string text = GetText(page, IDC_COMPANY);
        return text == std::string(511, 'c') ? std::string("company of 511 characters shown")
                                              : "company shown: " + std::to_string(text.size()) + " characters";
    };
    // The checksum is the record's last field, which is why the first two cases reach it through
    // fields.back().
    const uint32_t sound = TheBase().image.RunningChecksum();
    // Limits are tested from both sides: a string loads at 511 bytes and is refused at 512, an
    // identifier loads at 502 and not at 503. "%MAINDIR%\" is 10 characters, so 500 more give the
    // refused path of 510 bytes, and 499 more give the path of 509 bytes used further down.
    std::vector<Case> cases = {
        Changed(section, "stored checksum one too large", "checksum + 1", Expect::Damaged,
                [sound](PackageImage& im) { im.fields.back().value = sound + 1; }, true),
        Changed(section, "stored checksum one too small", "checksum - 1", Expect::Damaged,
                [sound](PackageImage& im) { im.fields.back().value = sound - 1; }, true),
        Changed(section, "string of 511 bytes", "company of 511 bytes, checksum right", Expect::Loads,
                company(511)),
        Changed(section, "string of 512 bytes", "company of 512 bytes, checksum right", Expect::Damaged,
                company(512)),
        Changed(section, "string length 0x7FFFFFFF", "company's length field", Expect::Damaged,
                length("company", 0x7FFFFFFF)),
        Changed(section, "string length 0xFFFFFFFF", "company's length field", Expect::Damaged,
                length("company", 0xFFFFFFFF)),
        Changed(section, "string length one too large", "product's length field + 1", Expect::Damaged,
                length("product", 13)),
        Changed(section, "last string's length 0xFFFFFFFF", "run early's length field", Expect::Damaged,
                length("run early", 0xFFFFFFFF)),
        Changed(section, "file path of 510 bytes", "file[0].path, checksum right", Expect::Damaged,
                [](PackageImage& im) { im.F("file[0].path").text = "%MAINDIR%\\" + std::string(500, 'p'); }),
        Changed(section, "identifier of 503 bytes", "object[0].id, checksum right", Expect::Damaged,
                [](PackageImage& im) { im.F("object[0].id").text = std::string(503, 'i'); }),
        Changed(section, "identifier of 502 bytes", "object[0].id, checksum right", Expect::Loads,
                [](PackageImage& im) { im.F("object[0].id").text = std::string(502, 'i'); }),
    };
    // Index 2 is the 511-byte company in the list above; a case put in front of it moves the
    // index.
    cases[2].welcomeFact = "company of 511 characters shown";
    cases[2].readWelcome = companyShown;

    // A 509-byte path loads; the installation cannot expand it and names it.
    Case longPath = Changed(section, "file path of 509 bytes", "sub\\LAST.TXT's path, checksum right",
                            Expect::Installs, [](PackageImage& im) {
                                im.F("file[3].path").text = "%MAINDIR%\\" + std::string(499, 'p');  // behind the folder row of sub
                            });
    // The failed body and the warning's item differ here: the body decides which files must be
    // whole, the item what the warning must name.
    longPath.failed = {"sub\\LAST.TXT"};
    longPath.items = {"%MAINDIR%\\" + std::string(499, 'p')};
    cases.push_back(longPath);
    Run(cases);
}

TEST_F(Damaged, Counts)
{
    const char* section = "Counts";
    // Bytes of the package behind a count field.
    auto restBehind = [](const char* field) {
        const PackageImage& im = TheBase().image;
        size_t at = 0;
        for (const Field& f : im.fields) {
            // A string takes 4 bytes of length, its text and one closing byte; a number takes 4.
            // "Hostile Base" thus fills 4 + 12 + 1 = 17 bytes. The field's own size is added
            // before the name is compared, so the sum ends just behind the count.
            at += f.isString ? 4 + f.text.size() + 1 : 4;
            if (f.name == field)
                break;
        }
        return static_cast<uint32_t>(TheBase().bytes.size() - at);
    };
    auto set = [](const char* field, uint32_t v) {
        return [field, v](PackageImage& im) { im.F(field).value = v; };
    };
    // A negative count with its list taken out (and the file bodies too):
    // read as no entries.
    auto noFiles = [](PackageImage& im) {
        // The five characters compared include the bracket, so the entries "file[0].path" and the
        // like go while "file count" stays. The bodies have to go with them, or the package would
        // hold bodies that no entry accounts for.
        im.fields.erase(std::remove_if(im.fields.begin(), im.fields.end(),
                                       [](const Field& f) { return f.name.compare(0, 5, "file[") == 0; }),
                        im.fields.end());
        im.F("file count").value = 0xFFFFFFFF;
        im.bodies.erase(std::remove_if(im.bodies.begin(), im.bodies.end(),
                                       [](const Body& b) { return b.compressed; }),
                        im.bodies.end());
    };
    auto noObjects = [](PackageImage& im) {
        im.fields.erase(std::remove_if(im.fields.begin(), im.fields.end(),
                                       [](const Field& f) { return f.name.compare(0, 7, "object[") == 0; }),
                        im.fields.end());
        // The lowest 32-bit number, -2147483648 when read as signed. No bodies are removed here,
        // unlike for the files.
        im.F("object count").value = 0x80000000;
    };
    std::vector<Case> cases;
    for (const char* field : {"file count", "object count", "reserved list count"}) {
        const std::string f = field;
        // Each of the three counts gets the same four values, and the last two depend on how many
        // bytes lie behind that count.
        const uint32_t rest = restBehind(field);
        cases.push_back(Changed(section, f + " 0x7FFFFFFF", "huge", Expect::Damaged, set(field, 0x7FFFFFFF)));
        // 4 * 0x40000000 is 0x100000000, which is 0 in 32 bits: a size check done by 32-bit
        // multiplication would let this count through.
        cases.push_back(Changed(section, f + " 0x40000000", "four times it wraps to 0", Expect::Damaged,
                                set(field, 0x40000000)));
        // The smallest count that cannot fit even at 4 bytes an entry. With 1003 bytes behind the
        // field, 1003 / 4 + 1 = 251 entries would need 1004.
        cases.push_back(Changed(section, f + " " + std::to_string(rest / 4 + 1),
                                "more entries of 4 bytes than the " + std::to_string(rest) + " bytes behind it",
                                Expect::Damaged, set(field, rest / 4 + 1)));
        // One less passes such a size check: 250 entries need 1000 of 1003 bytes. The refusal has
        // to come from reading the entries themselves.
        cases.push_back(Changed(section, f + " " + std::to_string(rest / 4),
                                "as many entries as 4-byte pieces behind it, but no such entries", Expect::Damaged,
                                set(field, rest / 4)));
    }
    cases.push_back(Changed(section, "file count -1, entries left in", "the entries misread as later fields",
                            Expect::Damaged, set("file count", 0xFFFFFFFF)));
    cases.push_back(Changed(section, "object count -1, entries left in", "the entries misread as later fields",
                            Expect::Damaged, set("object count", 0xFFFFFFFF)));
    // No fields are taken out for this one, in contrast to the negative file and object counts
    // that load.
    cases.push_back(Changed(section, "reserved list count -1", "an empty list", Expect::Loads,
                            set("reserved list count", 0xFFFFFFFF)));
    cases.push_back(Changed(section, "reserved list count 1, no entry", "later fields misread as its entry",
                            Expect::Damaged, set("reserved list count", 1)));
    cases.push_back(Changed(section, "file count -1, no entries", "no file entries and no file bodies",
                            Expect::Loads, noFiles));
    cases.push_back(Changed(section, "object count -2147483648, no entries", "no object entries", Expect::Loads,
                            noObjects));
    Run(cases);
}

// ---------------------------------------------------------------- bodies

// Packages without an extension record and a check block (the layout
// packages had before them): body
// lengths that do not add up to the package are refused before any page;
// a damaged stream inside a body is found while that body is extracted, and
// the installation goes on with the others.
TEST_F(Damaged, BodiesAndStreams)
{
    const char* section = "Bodies (no check block)";
    // Sets the stored length apart from the content, so the bytes in the package stay as they were
    // and only the claim about them changes.
    auto bodyLength = [](const char* body, uint32_t n) {
        return [body, n](PackageImage& im) {
            im.B(body).lengthSet = true;
            im.B(body).length = n;
        };
    };
    // Changes the content and leaves the length to follow it, so the bodies still add up and the
    // damage lies inside the stream alone.
    auto edit = [](const char* body, const std::function<void(std::string&)>& e) {
        return [body, e](PackageImage& im) { e(im.B(body).content); };
    };
    // A position beyond the end falls on the last byte, so the content must not be empty.
    auto flip = [](size_t at, int bits) {
        return [at, bits](std::string& s) { s[at < s.size() ? at : s.size() - 1] ^= static_cast<char>(bits); };
    };
    // The size of the stream as stored in the package, not of the file it unpacks to.
    const size_t keepSize = TheBase().image.bodies[static_cast<size_t>(TheBase().image.BodyIndex("KEEP.DAT"))]
                                .content.size();
    struct Row
    {
        std::string name, input;
        std::function<void(PackageImage&)> change;
        std::vector<std::string> failed;
    };
    const std::vector<std::string> fromKeep = {"KEEP.DAT", "sub\\LAST.TXT", "uninstaller"};
    const std::vector<std::string> all = {"FIRST.TXT", "KEEP.DAT", "sub\\LAST.TXT", "uninstaller"};
    // Rows about lengths come first, then rows about streams. The dictionary row keeps a valid
    // header on purpose: 0x78BB is 30907 = 31 * 997, so it passes the header check and the request
    // for a dictionary is what fails. Flipping a bit of byte 0 instead breaks that check.
    std::vector<Row> rows = {
        {"readme length past the end", "0xFFFFFFF0", bodyLength("readme", 0xFFFFFFF0), all},
        {"licence length past the end", "0x7FFFFFFF", bodyLength("licence", 0x7FFFFFFF), all},
        {"KEEP.DAT length past the end", "0xFFFFFFFF", bodyLength("KEEP.DAT", 0xFFFFFFFF), fromKeep},
        {"KEEP.DAT length one past the end", "the package's length, less the header, plus 1",
         [](PackageImage& im) {
             // The body's header takes 8 bytes, so size - at - 8 would end exactly at the
             // package's end and one more lies beyond it. For a package of 5000 bytes with the
             // body at 3000 the length is 1993, and 3000 + 8 + 1993 = 5001.
             const size_t at = im.BodyOffset("KEEP.DAT");
             im.B("KEEP.DAT").lengthSet = true;
             im.B("KEEP.DAT").length = static_cast<uint32_t>(im.Bytes().size() - at - 8 + 1);
         },
         fromKeep},
        {"uninstaller length past the end", "0x80000000", bodyLength("uninstaller", 0x80000000), {"uninstaller"}},
        {"KEEP.DAT length one short", "the last byte of its stream is read as the next body's",
         bodyLength("KEEP.DAT", static_cast<uint32_t>(keepSize - 1)), fromKeep},
        {"KEEP.DAT length one long", "the next body's first byte is read as part of it",
         bodyLength("KEEP.DAT", static_cast<uint32_t>(keepSize + 1)), fromKeep},
        {"KEEP.DAT stream: byte flipped in the first chunk", "byte 100 ^ 0x55", edit("KEEP.DAT", flip(100, 0x55)),
         {"KEEP.DAT"}},
        {"KEEP.DAT stream: byte flipped in the third chunk", "byte 1100 ^ 0x01", edit("KEEP.DAT", flip(1100, 0x01)),
         {"KEEP.DAT"}},
        {"KEEP.DAT stream: bad header", "byte 0 ^ 0x01 (header check fails)", edit("KEEP.DAT", flip(0, 0x01)),
         {"KEEP.DAT"}},
        {"KEEP.DAT stream: asks for a dictionary", "header 78 BB (FDICT set)",
         edit("KEEP.DAT", [](std::string& s) { s[1] = static_cast<char>(0xBB); }), {"KEEP.DAT"}},
        {"KEEP.DAT stream: Adler-32 wrong", "last byte ^ 0x01", edit("KEEP.DAT", flip(keepSize - 1, 0x01)),
         {"KEEP.DAT"}},
        {"KEEP.DAT stream: Adler-32 cut", "its 4 bytes taken out, length to match",
         edit("KEEP.DAT", [](std::string& s) { s.resize(s.size() - 4); }), {"KEEP.DAT"}},
        {"KEEP.DAT stream: half the Adler-32 cut", "its last 2 bytes taken out, length to match",
         edit("KEEP.DAT", [](std::string& s) { s.resize(s.size() - 2); }), {"KEEP.DAT"}},
        {"KEEP.DAT stream: trailing garbage", "7 bytes after the stream, length to match",
         edit("KEEP.DAT", [](std::string& s) { s += "GARBAGE"; }), {"KEEP.DAT"}},
        {"KEEP.DAT stream: header only", "2 bytes", edit("KEEP.DAT", [](std::string& s) { s.resize(2); }),
         {"KEEP.DAT"}},
        {"FIRST.TXT stream: byte flipped", "middle byte ^ 0x55",
         edit("FIRST.TXT", [](std::string& s) { s[s.size() / 2] ^= 0x55; }), {"FIRST.TXT"}},
    };
    std::vector<Case> cases;
    for (const Row& r : rows) {
        // The row's name decides what is expected: " length " between spaces means refused before
        // any page, anything else means an installation with a warning. Keep this in mind when
        // naming a row.
        const bool length = r.name.find(" length ") != std::string::npos;
        const std::function<void(PackageImage&)> change = r.change;
        Case c = Changed(section, r.name, r.input, length ? Expect::Damaged : Expect::Installs,
                         [change](PackageImage& im) {
                             // Both are taken off before the row's change is made. With a check
                             // block, a damaged stream would be refused before any page and
                             // extraction would not be reached; and the row that measures the
                             // package must see its final size.
                             im.checkBlock = false;
                             im.extension.clear();
                             change(im);
                         });
        if (!length)
            c.failed = r.failed;
        cases.push_back(c);
    }
    Run(cases);
}

// ---------------------------------------------------------------- check block

// The package as zapack wrote it, then one thing changed: whatever it is,
// the check finds it before any page.
TEST_F(Damaged, CheckBlock)
{
    const char* section = "Check block";
    const Fixture& base = TheBase();
    const size_t blockAt = base.image.BlockOffset();
    auto load32 = [](const std::string& b, size_t at) {
        return LoadLittleEndian32(reinterpret_cast<const uint8_t*>(b.data() + at));
    };
    // Works on a copy of the whole package and corrects nothing, so the check block no longer
    // matches the bytes.
    auto flipped = [&](size_t at, int bits) {
        std::string b = base.bytes;
        b[at] = static_cast<char>(b[at] ^ bits);
        return b;
    };
    // Rows are expected to be damaged unless told otherwise, and the damaged ones are run with /S
    // too.
    auto row = [&](const std::string& name, const std::string& input, const std::string& bytes,
                   Expect expect = Expect::Damaged) {
        Case c;
        c.section = section;
        c.name = name;
        c.input = input;
        c.bytes = bytes;
        c.expect = expect;
        c.silentToo = expect == Expect::Damaged;
        return c;
    };
    std::vector<Case> cases;
    for (const Body& b : base.image.bodies) {
        const size_t header = b.compressed ? 8 : 4;
        // The middle of the content, behind the header: 8 bytes (length and stamp) for a
        // compressed body, 4 for the others. The lengths stay right, so the sum of the bodies
        // cannot give the change away.
        const size_t at = base.image.BodyOffset(b.name) + header + b.content.size() / 2;
        cases.push_back(row(b.name + ": one byte flipped", "byte " + std::to_string(at) + " ^ 0x01", flipped(at, 1)));
    }
    // The stamp is the second half of the 8-byte header, at offset 4. Changing it harms neither
    // length nor stream, which leaves the check block as the means to notice.
    const size_t keep = base.image.BodyOffset("KEEP.DAT");
    cases.push_back(row("KEEP.DAT: its stamp changed", "byte " + std::to_string(keep + 4) + " ^ 0x01",
                        flipped(keep + 4, 1)));
    // Offsets within the block, whose shortest form has 32 bytes: the repeated length is then at
    // 24, and the last byte, at 31, belongs to the tail tag.
    const struct { const char* field; size_t offset; } fields[] = {
        {"magic", 0}, {"length", 8}, {"CRC-32", 12}, {"covered length", 16}, {"covered length's high word", 20},
        {"repeated length", kCheckBlockMin - 8}, {"tail tag", kCheckBlockMin - 1}};
    for (const auto& f : fields)
        cases.push_back(row(std::string("check block: ") + f.field + " flipped",
                            "byte " + std::to_string(blockAt + f.offset) + " ^ 0x20", flipped(blockAt + f.offset, 0x20)));

    // Blocks of other lengths.
    auto setLength = [&](std::string b, uint32_t length) {
        // The length stands twice, 8 bytes into the block and 8 bytes before the package's end,
        // low byte first, so 36 is stored as 24 00 00 00. The second place is counted from the
        // end, which requires the block to be the last thing in b.
        for (int i = 0; i < 4; ++i)
            b[blockAt + 8 + i] = b[b.size() - 8 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        return b;
    };
    const std::string package = base.bytes.substr(0, blockAt);
    cases.push_back(row("check block states 36 bytes, has 32", "both length fields 36", setLength(base.bytes, 36)));
    // The padding goes between the first 24 and the last 8 bytes: 24 + 8 + 8 = 40. Both lengths
    // say so, and the block is refused all the same.
    cases.push_back(row("check block of 40 bytes", "8 zero bytes of padding, lengths 40",
                        setLength(package + CheckBlockFor(package).substr(0, 24) + std::string(8, '\0') +
                                      CheckBlockFor(package).substr(24), 40)));
    cases.push_back(row("check block twice", "the 32 bytes once more", base.bytes + base.bytes.substr(blockAt)));
    cases.push_back(row("a byte behind the check block", "one zero byte", base.bytes + std::string(1, '\0')));
    // Padding is part of the format: a block of 36 bytes is as good.
    Case padded = row("check block padded by 4 bytes", "lengths 36, 4 zero bytes", package + CheckBlockFor(package, 4),
                      Expect::Loads);
    cases.push_back(padded);
    // The last body swallows the block: its length grown by the block's
    // (and the extension record's in front of it).
    {
        std::string b = base.bytes;
        const size_t u = base.image.BodyOffset("uninstaller");
        // Everything behind the last body. With the length grown by that much, the bodies end
        // exactly at the package's end, as in a package that has no check block, so adding up the
        // lengths finds nothing wrong.
        const uint32_t grown = static_cast<uint32_t>(base.bytes.size() - base.image.LastBodyEnd());
        const uint32_t n = load32(b, u) + grown;
        for (int i = 0; i < 4; ++i)
            b[u + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        cases.push_back(row("uninstaller's length grown by " + std::to_string(grown),
                            "its body reaches the package's end", b));
    }

    // The extension record in front of the block. zapack writes one; a
    // package with the check block alone (as zapack wrote them before) or
    // with fields of kinds to come installs. One that lies is damaged, even
    // under a check block made right for it.
    const std::string bodies = base.bytes.substr(0, base.image.LastBodyEnd());
    const std::string& extension = base.image.extension;
    // The rows below write at fixed offsets into this record, so the test stops if the fixture has
    // none.
    ASSERT_EQ(std::string(kExtensionMagic, sizeof kExtensionMagic), extension.substr(0, sizeof kExtensionMagic));
    auto put32 = [](std::string b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    // The record with one more field (kind, flags, value) and its length made right.
    auto withField = [&](uint16_t kind, uint16_t flags, const std::string& value) {
        // A field is 2 bytes of kind, 2 of flags, 4 of length and then the value, low bytes first.
        // Kind 40 with "later" becomes 28 00 00 00 05 00 00 00 and 5 characters, so the record
        // grows by 13 bytes.
        std::string field = put32(std::string(8, '\0'), 4, static_cast<uint32_t>(value.size()));
        field[0] = static_cast<char>(kind & 0xFF);
        field[1] = static_cast<char>(kind >> 8);
        field[2] = static_cast<char>(flags & 0xFF);
        field[3] = static_cast<char>(flags >> 8);
        const std::string e = extension + field + value;
        // The record's own length is at offset 8 and must include the new field, or the row would
        // test a wrong length instead of the field.
        return put32(e, 8, static_cast<uint32_t>(e.size()));
    };
    // The check block is made over the changed record and so agrees with it. Whatever is refused
    // after this is refused for what the extension record says.
    auto sealed = [&](const std::string& e) { return bodies + e + CheckBlockFor(bodies + e); };
    auto extensionRow = [&](const std::string& name, const std::string& input, const std::string& bytes,
                            Expect expect) {
        Case c = row(name, input, bytes, expect);
        c.section = "Extension record";
        return c;
    };
    const size_t extensionAt = bodies.size();
    cases.push_back(extensionRow("check block only", "the extension record taken out, the block made afresh",
                                 sealed(""), Expect::Loads));
    cases.push_back(extensionRow("a field of a kind to come", "kind 40, 5 bytes, block made afresh",
                                 sealed(withField(40, 0, "later")), Expect::Loads));
    // Not sealed again, unlike its neighbours: offset 24 is where the first field's value begins,
    // and the check block has to notice the change.
    cases.push_back(extensionRow("a byte of the total size flipped", "byte " + std::to_string(extensionAt + 24) + " ^ 0x01",
                                 flipped(extensionAt + 24, 1), Expect::Damaged));
    std::string magic = extension;
    magic[4] = 'X';
    cases.push_back(extensionRow("its magic wrong", "ONDXXXT, block made afresh", sealed(magic), Expect::Damaged));
    cases.push_back(extensionRow("its length one short", "length " + std::to_string(extension.size() - 1) +
                                 ", block made afresh", sealed(put32(extension, 8, static_cast<uint32_t>(extension.size() - 1))),
                                 Expect::Damaged));
    cases.push_back(extensionRow("a field's length past its end", "the total size's length 9, block made afresh",
                                 sealed(put32(extension, 20, 9)), Expect::Damaged));
    // The added field starts at extension.size(), and its length is 4 bytes in. Added to an offset
    // in 32 bits, 0xFFFFFFFF would step back by one and seem to fit.
    cases.push_back(extensionRow("a field of 4 GiB", "kind 40, length 0xFFFFFFFF, block made afresh",
                                 sealed(put32(withField(40, 0, "x"), extension.size() + 4, 0xFFFFFFFFu)),
                                 Expect::Damaged));
    // The same kind that loads above without the flag: an unknown field is passed over unless it
    // is marked as required.
    cases.push_back(extensionRow("an unknown field the installer must know", "kind 40 flagged required, block made afresh",
                                 sealed(withField(40, kExtensionFieldRequired, "codec")), Expect::Damaged));
    Run(cases);
}

// A signed installer: the stub, the package with its check block, the
// trailer, and a certificate table that the program's header names (the
// stub does not look into the signature; tests/win32/signing signs for real).
TEST_F(Damaged, SignedInstallers)
{
    const char* section = "Signed installer";
    const std::string& stub = m_scratch->StubBytes();
    const Fixture& base = TheBase();
    auto put32 = [](std::string& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto load32 = [](const std::string& b, size_t at) {
        return LoadLittleEndian32(reinterpret_cast<const uint8_t*>(b.data() + at));
    };
    // package: the bytes between the stub and the trailer; padding: zero
    // bytes between the trailer and the table.
    auto signedSetup = [&](const std::string& package, size_t padding) {
        std::string exe = stub + package;
        std::string trailer(4, '\0');
        put32(trailer, 0, static_cast<uint32_t>(stub.size()));
        exe += trailer + std::string(padding, '\0');
        const size_t table = exe.size();
        std::string certificate(16, '\0');
        put32(certificate, 0, 16);
        put32(certificate, 4, 0x00020200);   // revision 2, PKCS#7 signed data
        exe += certificate + "NOT A SIGNATURE!";
        const uint32_t pe = load32(exe, 0x3C);
        // The header's offset is at 0x3C. From there come 24 bytes of signature and file header,
        // 96 up to the data directories of a 32-bit program, and four entries of 8 before the
        // certificate table's, 152 in all: a header at 128 gives 280. A 64-bit stub would need
        // another number than 96.
        const size_t directory = pe + 24 + 96 + 4 * 8;
        // This entry takes an offset in the file, not an address in memory as the other
        // directories do.
        put32(exe, directory, static_cast<uint32_t>(table));
        put32(exe, directory + 4, static_cast<uint32_t>(exe.size() - table));
        return exe;
    };
    const size_t blockAt = base.image.BlockOffset();
    const std::string package = base.bytes.substr(0, blockAt);
    // Padding in the check block that makes stub, package, block and the 4-byte trailer end on a
    // multiple of 8. If stub and package come to 5003 bytes, 5003 + 32 + 4 = 5039 and one byte is
    // added. The outer % 8 turns 8 into 0 when nothing is needed.
    const size_t padding = (8 - (stub.size() + blockAt + kCheckBlockMin + 4) % 8) % 8;
    const std::string aligned = package + CheckBlockFor(package, static_cast<uint32_t>(padding));
    // The check block was made before the flip and is not made again. The position is byte 100 of
    // the stream, behind the body's 8-byte header.
    std::string flippedPackage = aligned;
    const size_t keep = base.image.BodyOffset("KEEP.DAT") + 8 + 100;
    flippedPackage[keep] = static_cast<char>(flippedPackage[keep] ^ 1);
    // An unaligned package, signed by a tool that pads to 8 bytes.
    const std::string unaligned = package + CheckBlockFor(package, static_cast<uint32_t>((padding + 1) % 8));
    // The block above is padded one byte off, so the trailer ends 1 past a multiple of 8 and this
    // comes to 7. The stub then has to find the trailer across those zero bytes.
    const size_t toolPadding = (8 - (stub.size() + unaligned.size() + 4) % 8) % 8;
    struct Row
    {
        std::string name, input, bytes;
        Expect expect;
    };
    const std::vector<Row> rows = {
        {"signed, package sound", "length a multiple of 8, no padding", signedSetup(aligned, 0), Expect::Loads},
        {"signed after padding by a tool", std::to_string(toolPadding) + " zero bytes before the table",
         signedSetup(unaligned, toolPadding), Expect::Loads},
        {"signed, KEEP.DAT byte flipped", "byte " + std::to_string(keep) + " of the package ^ 0x01",
         signedSetup(flippedPackage, 0), Expect::Damaged},
        {"signed, trailer wrong", "the trailer one byte late", [&] {
             std::string b = signedSetup(aligned, 0);
             // Overwrites the trailer in place, right behind the package, so the offset points one
             // byte into the package.
             put32(b, stub.size() + aligned.size(), static_cast<uint32_t>(stub.size() + 1));
             return b;
         }(), Expect::Damaged},
    };
    std::vector<Case> cases;
    for (const Row& r : rows) {
        Case c;
        c.section = section;
        c.name = r.name;
        c.input = r.input;
        c.bytes = r.bytes;
        c.setup = true;
        c.expect = r.expect;
        c.silentToo = r.expect == Expect::Damaged;
        cases.push_back(c);
    }
    Run(cases);
}

// ---------------------------------------------------------------- trailers

TEST_F(Damaged, TrailersAndEmptyPackages)
{
    const char* section = "Trailer and empty package";
    const std::string& stub = m_scratch->StubBytes();
    const std::string& package = TheBase().bytes;
    // Appends an offset of the row's choosing as the 4-byte trailer, low byte first. Stub and
    // package stay sound, so the rows differ in the trailer alone.
    auto setup = [&](uint32_t offset) {
        std::string exe = stub + package;
        for (int i = 0; i < 4; ++i)
            exe += static_cast<char>((offset >> (8 * i)) & 0xFF);
        return exe;
    };
    const uint32_t start = static_cast<uint32_t>(stub.size());
    // The length of the finished file, the trailer's 4 bytes included, so size - 4 is the
    // trailer's own position and size + 16 lies behind the end.
    const uint32_t size = static_cast<uint32_t>(stub.size() + package.size() + 4);
    struct Row
    {
        std::string name, input;
        uint32_t offset;
        Expect expect;
    };
    // The first row is the control: it shows that the same file opens the wizard when its trailer
    // is right.
    const std::vector<Row> rows = {
        {"trailer right", "setup.exe with the package at " + std::to_string(start), start, Expect::Loads},
        {"trailer past the end", "offset " + std::to_string(size + 16) + " of " + std::to_string(size),
         size + 16, Expect::Damaged},
        {"trailer 0xFFFFFFFF", "offset 0xFFFFFFFF", 0xFFFFFFFF, Expect::Damaged},
        {"trailer at 0", "the stub's own header read as a record", 0, Expect::Damaged},
        {"trailer at itself", "offset " + std::to_string(size - 4), size - 4, Expect::Damaged},
        {"trailer one byte late", "offset " + std::to_string(start + 1), start + 1, Expect::Damaged},
    };
    std::vector<Case> cases;
    for (const Row& r : rows) {
        Case c;
        c.section = section;
        c.name = r.name;
        c.input = r.input;
        c.bytes = setup(r.offset);
        c.setup = true;
        c.expect = r.expect;
        cases.push_back(c);
    }
    Case empty;
    empty.section = section;
    empty.name = "install.1 of zero bytes";
    empty.input = "an empty file beside the stub";
    // Nothing but the texts is set: no bytes, not a setup.exe, expected to be damaged.
    cases.push_back(empty);
    Case mz;
    mz.section = section;
    mz.name = "install.1 of \"MZ\" and a trailer";
    mz.input = "6 bytes: MZ, offset 0";
    // The length is given because the text holds zero bytes; without it the string would end after
    // "MZ". The last four bytes, read as a trailer, point back to the start of the file.
    mz.bytes = std::string("MZ\0\0\0\0", 6);
    cases.push_back(mz);
    Run(cases);
}

}  // namespace
