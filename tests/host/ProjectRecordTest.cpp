// The project record loader: package location, every field of the record,
// the row and object lists it builds, and its refusal of damaged records.
// Packages come from zapack's writer (and, for the fixtures, from zapack).
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ArrayLayout.h"
#include "package/Constants.h"
#include "package/FieldReader.h"
#include "package/ProjectRecord.h"
#include "platform/fake/FakePlatform.h"
#include "tests/common/ByteStream.h"
#include "tests/common/FileBytes.h"
#include "tests/common/ScratchDir.h"
#include "tests/common/TextLines.h"
#include "tools/zapack/Builder.h"
#include "tools/zapack/PackageWriter.h"

namespace fs = std::filesystem;
using zapack::FileEntry;
using zapack::ObjectEntry;
using zapack::Record;

namespace {

// Serialises a record in memory. A failed write is reported with EXPECT because ASSERT returns
// without a value and cannot be used in a function that returns a string; the caller then still
// gets whatever bytes were written.
std::string Bytes(const Record& record)
{
    zapack::MemorySink sink;
    EXPECT_TRUE(zapack::WriteRecord(sink, record));
    return sink.bytes;
}

using testbytes::PatchU32;
using testbytes::StreamOf;

// A record whose every field differs from its neighbours.
Record Everything()
{
    Record r;
    r.product = "MyApp";
    r.version = "1.0";
    r.company = "Acme";
    r.copyright = "(c) Acme";
    r.readmeFlag = 1;
    r.readmeSource = "README.TXT";
    r.licenceFlag = 1;
    r.licenceSource = "LICENSE.TXT";
    r.destination = "%PROGRAM%\\MyApp";
    r.files = {
        {1, "%MAINDIR%\\APP.EXE", 0},
        {1, "%MAINDIR%\\B.DLL", 1},
        {1, "%MAINDIR%\\C.INI", 2},
        {1, "%MAINDIR%\\D.TXT", 3},
        {0, "%MAINDIR%\\DATA", 0},
        {7, "%MAINDIR%\\SEVEN", 0},
        {1, "%MAINDIR%\\MODE5", 5},
        {1, "%MAINDIR%\\MINUS", -1},
    };
    // Kind 4 holds parent, title and identifier; kind 5 holds parent, title, type, path, arguments
    // and working directory, then two more strings. The order of the entries matters: Early names
    // <Later> before the folder with that identifier comes, so its reference must stay unresolved.
    r.objects = {
        {4, {"", "MyApp", "<MYAPP>"}},
        {2, {"a", "b", "c"}},
        {5, {"<myapp>", "Run MyApp", "type", "%MAINDIR%\\APP.EXE", "/x", "%MAINDIR%", "e1", "e2"}},
        {3, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {9, {}},
        {5, {"<Later>", "Early", "", "P", "", "", "", ""}},
        {4, {"<MyApp>", "Later", "<LATER>"}},
    };
    r.uninstallerFlag = 1;
    r.passwordFlag = 1;
    r.passwordCheck = zapack::PasswordCheck("secret");
    r.reservedTexts[0] = "r0";
    r.reservedTexts[3] = "r3";
    r.reservedList = {"l0", "l1"};
    r.reservedTextsAfter[1] = "r5";
    r.runLate = "late";
    r.runEarly = "early";
    r.reservedValue = 77;
    return r;
}

// A list of the record as the vector GoogleTest compares.
std::vector<std::string> Rows(const CStringArray& a) { return testtext::Lines(a); }

// GoogleTest builds a new fixture for each test, so m_record has loaded nothing when a test
// begins. Tests that go through several records make a separate CProjectRecord for each, so that
// rows of one load cannot be taken for those of another.
class ProjectRecordTest : public ::testing::Test
{
protected:
    // Loads bytes (a record, possibly followed by more) with the usual directories.
    int Load(const std::string& bytes)
    {
        // The directories must be in place before LoadProject, which expands the macros of the
        // destination while it loads.
        m_record.m_programFilesDir = "C:\\Program Files";
        m_record.m_windowsDir = "C:\\WINDOWS";
        m_record.m_systemDir = "C:\\WINDOWS\\SYSTEM";
        m_record.m_stream.Attach(StreamOf(bytes));
        return m_record.LoadProject();
    }
    int Load(const Record& r) { return Load(Bytes(r)); }

    CProjectRecord m_record;
};

TEST_F(ProjectRecordTest, EveryFieldRowAndObject)
{
    const std::string record = Bytes(Everything());
    ASSERT_EQ(1, Load(record + "BODY"));

    EXPECT_STREQ("MyApp", m_record.m_product);
    EXPECT_STREQ("1.0", m_record.m_version);
    EXPECT_STREQ("Acme", m_record.m_company);
    EXPECT_STREQ("(c) Acme", m_record.m_copyright);
    EXPECT_EQ(1, m_record.m_showReadme);
    EXPECT_EQ(1, m_record.m_showLicense);
    EXPECT_STREQ("C:\\Program Files\\MyApp", m_record.m_destDir);
    EXPECT_EQ(1, m_record.m_installUninstaller);
    EXPECT_EQ(1, m_record.m_askPassword);
    EXPECT_EQ(StringCrc32("secret", kPasswordCheckStart), m_record.m_passwordCheck);
    EXPECT_STREQ("late", m_record.m_runEntryLate);
    EXPECT_STREQ("early", m_record.m_runEntryEarly);

    // Kind 1 gives '0', kind 0 gives '1', others a space; a mode outside 0-3 a space.
    EXPECT_EQ((std::vector<std::string>{"00%MAINDIR%\\APP.EXE", "01%MAINDIR%\\B.DLL", "02%MAINDIR%\\C.INI",
                                        "03%MAINDIR%\\D.TXT", "1 %MAINDIR%\\DATA", "  %MAINDIR%\\SEVEN",
                                        "0 %MAINDIR%\\MODE5", "0 %MAINDIR%\\MINUS"}),
              Rows(m_record.m_files));

    // Kinds 2, 3 and 9 add no row; a parent is found in any letter case, a
    // later folder is not.
    EXPECT_EQ((std::vector<std::string>{"WPFolder", "WPProgram", "WPProgram", "WPFolder"}), Rows(m_record.m_objectClasses));
    EXPECT_EQ((std::vector<std::string>{"MyApp", "Run MyApp", "Early", "Later"}), Rows(m_record.m_objectTitles));
    // This list has a double use: a folder row holds its identifier behind OBJECTID=, a program
    // row its argument string. Parents are looked up in the same list.
    EXPECT_EQ((std::vector<std::string>{"OBJECTID=<MYAPP>", "/x", "", "OBJECTID=<LATER>"}), Rows(m_record.m_objectIds));
    // A parent that is found is replaced by the title of its row, so <myapp> becomes MyApp. One
    // that is not found keeps the OBJECTID= form in the spelling of the reference, <Later> and not
    // <LATER>. An empty parent leaves the bare prefix.
    EXPECT_EQ((std::vector<std::string>{"OBJECTID=", "MyApp", "OBJECTID=<Later>", "MyApp"}),
              Rows(m_record.m_objectLocations));
    EXPECT_EQ((std::vector<std::string>{"", "%MAINDIR%", "", ""}), Rows(m_record.m_objectWorkDirs));
    EXPECT_EQ((std::vector<std::string>{"", "%MAINDIR%\\APP.EXE", "P", ""}), Rows(m_record.m_objectPaths));

    // The stream stands on the first body.
    EXPECT_EQ(static_cast<long>(record.size()), ftell(m_record.m_stream.File()));
    char body[5] = {};
    EXPECT_EQ(4u, fread(body, 1, 4, m_record.m_stream.File()));
    EXPECT_STREQ("BODY", body);
}

TEST_F(ProjectRecordTest, EmptyRecordLoadsWithEmptyLists)
{
    Record r;
    const std::string record = Bytes(r);
    ASSERT_EQ(1, Load(record));
    EXPECT_EQ(0, m_record.m_files.GetSize());
    EXPECT_EQ(0, m_record.m_objectTitles.GetSize());
    EXPECT_EQ(static_cast<long>(record.size()), ftell(m_record.m_stream.File()));
}

TEST_F(ProjectRecordTest, ParentLookupComparesWithEveryEarlierIdRow)
{
    // Program rows take part with their argument strings; only ASCII letters fold.
    Record r;
    // Row 0 is a program whose arguments look like an identifier, so <doc> resolves to Viewer, the
    // earliest match, and not to the folder Docs in row 1. Byte E9 is the small form of C9 in
    // Windows-1252, yet the two stay different: Menu keeps its raw reference, while Menu2, with
    // the same byte as the folder, finds it.
    r.objects = {
        {5, {"", "Viewer", "", "V.EXE", "OBJECTID=<DOC>", "", "", ""}},
        {4, {"", "Docs", "<DOC>"}},
        {5, {"<doc>", "Reader", "", "R.EXE", "", "", "", ""}},
        {4, {"", "Caf\xC9", "<CAF\xC9>"}},
        {5, {"<caf\xE9>", "Menu", "", "M.EXE", "", "", "", ""}},
        {5, {"<CAF\xC9>", "Menu2", "", "M.EXE", "", "", "", ""}},
    };
    ASSERT_EQ(1, Load(r));
    EXPECT_EQ((std::vector<std::string>{"OBJECTID=", "OBJECTID=", "Viewer", "OBJECTID=", "OBJECTID=<caf\xE9>", "Caf\xC9"}),
              Rows(m_record.m_objectLocations));
}

TEST_F(ProjectRecordTest, NegativeCountsReadNoEntries)
{
    Record r;
    // The counts are set apart from the lists, so they can be written negative. Such a count means
    // no entries and is not treated as damage: the load succeeds and goes on with the fields
    // behind it.
    r.fileCount = -1;
    r.objectCount = -7;
    r.reservedListCount = INT32_MIN;
    r.runLate = "after the counts";
    ASSERT_EQ(1, Load(r));
    EXPECT_EQ(0, m_record.m_files.GetSize());
    EXPECT_EQ(0, m_record.m_objectClasses.GetSize());
    EXPECT_STREQ("after the counts", m_record.m_runEntryLate);
}

TEST_F(ProjectRecordTest, DestinationMacros)
{
    // While the destination itself is being expanded %MAINDIR% has no value yet, so %MAINDIR%\X
    // becomes \X. Macro names are matched in any letter case, and one text may hold several.
    struct { const char* stored; const char* expanded; } cases[] = {
        {"%PROGRAM%\\MyApp", "C:\\Program Files\\MyApp"},
        {"%MAINDIR%\\X", "\\X"},
        {"%maindir%\\X", "\\X"},
        {"%OS%\\A;%WINDOWS%\\B", "C:\\WINDOWS\\A;C:\\WINDOWS\\B"},
        {"%SYSTEM%\\%JREW%", "C:\\WINDOWS\\SYSTEM\\jrew.exe"},
        {"D:\\Plain", "D:\\Plain"},
    };
    for (const auto& c : cases) {
        CProjectRecord record;
        record.m_destDir = "left over";     // %MAINDIR% still means the empty text
        record.m_programFilesDir = "C:\\Program Files";
        record.m_windowsDir = "C:\\WINDOWS";
        record.m_systemDir = "C:\\WINDOWS\\SYSTEM";
        Record r;
        r.destination = c.stored;
        record.m_stream.Attach(StreamOf(Bytes(r)));
        ASSERT_EQ(1, record.LoadProject()) << c.stored;
        EXPECT_STREQ(c.expanded, record.m_destDir) << c.stored;
    }
}

TEST_F(ProjectRecordTest, ChecksumMustMatch)
{
    // Each value makes the written checksum wrong. The first two upset its lowest bit and the last
    // its highest bit alone, so a comparison that left out either end would let one through.
    for (uint32_t adjust : {1u, 0xFFFFFFFFu, 0x80000000u}) {
        Record r = Everything();
        r.checksumAdjust = adjust;
        CProjectRecord record;
        record.m_stream.Attach(StreamOf(Bytes(r)));
        EXPECT_EQ(0, record.LoadProject()) << adjust;
        EXPECT_EQ(0, record.m_files.GetSize());
        EXPECT_EQ(0, record.m_objectLocations.GetSize());
    }
}

TEST_F(ProjectRecordTest, EveryTruncationIsDamage)
{
    const std::string record = Bytes(Everything());
    for (size_t n = 0; n < record.size(); ++n) {
        CProjectRecord r;
        r.m_stream.Attach(StreamOf(record.substr(0, n)));
        ASSERT_EQ(0, r.LoadProject()) << "cut at " << n;
        // Rows never stay half filled.
        ASSERT_EQ(0, r.m_files.GetSize()) << n;
        // The object lists are parallel, with one entry in each per row, so a difference between
        // classes and paths would mean that a row was left half added.
        ASSERT_EQ(r.m_objectClasses.GetSize(), r.m_objectPaths.GetSize()) << n;
    }
}

TEST_F(ProjectRecordTest, TextLimitsOfTheWorkingBuffer)
{
    // Strings: 511 bytes; file paths: 509 (behind kind and mode); parent
    // references and identifiers: 502 (behind "OBJECTID=").
    struct Case { const char* name; int limit; void (*set)(Record&, const std::string&); } cases[] = {
        {"product", kRecordTextLimit, [](Record& r, const std::string& t) { r.product = t; }},
        {"run entry", kRecordTextLimit, [](Record& r, const std::string& t) { r.runEarly = t; }},
        {"reserved", kRecordTextLimit, [](Record& r, const std::string& t) { r.reservedList = {t}; }},
        {"file path", 509, [](Record& r, const std::string& t) { r.files = {{1, t, 0}}; }},
        {"folder path", 509, [](Record& r, const std::string& t) { r.files = {{0, t, 0}}; }},
        {"folder id", 502, [](Record& r, const std::string& t) { r.objects = {{4, {"", "T", t}}}; }},
        {"parent", 502, [](Record& r, const std::string& t) { r.objects = {{5, {t, "T", "", "", "", "", "", ""}}}; }},
        {"title", kRecordTextLimit, [](Record& r, const std::string& t) { r.objects = {{4, {"", t, "<X>"}}}; }},
        {"kind 3 string", kRecordTextLimit, [](Record& r, const std::string& t) { r.objects = {{3, {"", "", "", "", "", "", "", t}}}; }},
    };
    // With its prefix the text in the shorter cases also comes to 511: 2 + 509 for kind and mode,
    // 9 + 502 for OBJECTID=. One byte more must refuse the record, not shorten the text. The
    // setters are plain function pointers, so the lambda of a new case must not capture anything.
    for (const Case& c : cases) {
        Record fits, over;
        c.set(fits, std::string(c.limit, 'x'));
        c.set(over, std::string(c.limit + 1, 'x'));
        CProjectRecord a, b;
        a.m_stream.Attach(StreamOf(Bytes(fits)));
        b.m_stream.Attach(StreamOf(Bytes(over)));
        EXPECT_EQ(1, a.LoadProject()) << c.name;
        EXPECT_EQ(0, b.LoadProject()) << c.name;
    }
    Record r;
    r.files = {{1, std::string(509, 'p'), 3}};
    ASSERT_EQ(1, Load(r));
    EXPECT_EQ("03" + std::string(509, 'p'), std::string(m_record.m_files[0]));
}

TEST_F(ProjectRecordTest, HostileLengthsAndCounts)
{
    Record r;
    r.product = "P";
    const std::string good = Bytes(r);
    // The product's length lies right behind the leading value.
    for (uint32_t length : {512u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        std::string bad = good;
        PatchU32(bad, 4, length);
        CProjectRecord record;
        // The padding holds enough bytes for a text of 512, so that case is refused for its length
        // and not because the file ran out.
        record.m_stream.Attach(StreamOf(bad + std::string(600, 'x')));
        EXPECT_EQ(0, record.LoadProject()) << length;
    }

    // A count larger than the rest of the file could hold is refused before
    // any entry is read: the stream stays right behind the count.
    Record empty;
    const std::string base = Bytes(empty);
    // Offsets in an empty record: the leading 4 bytes, four empty strings of 5 bytes each (a
    // 4-byte length and one more), the readme flag and text, the licence flag and text, and the
    // destination. That gives 47 for the file count and 51 for the object count. A field added
    // ahead of the files has to be counted here too.
    const size_t fileCountAt = 4 + 4 * 5 + 4 + 5 + 4 + 5 + 5;
    const size_t objectCountAt = fileCountAt + 4;
    for (size_t at : {fileCountAt, objectCountAt}) {
        // The last count is the smallest that cannot fit when an entry needs at least 4 bytes:
        // with 40 bytes left it would be 40 / 4 + 1 = 11. The counts stay positive as signed
        // values, since a negative one is read as no entries and not refused.
        for (uint32_t count : {0x7FFFFFFFu, 0x10000000u, static_cast<uint32_t>((base.size() - at - 4) / 4 + 1)}) {
            std::string bad = base;
            PatchU32(bad, at, count);
            CProjectRecord record;
            record.m_stream.Attach(StreamOf(bad));
            EXPECT_EQ(0, record.LoadProject()) << at << " " << count;
            EXPECT_EQ(static_cast<long>(at + 4), ftell(record.m_stream.File())) << at << " " << count;
            EXPECT_EQ(0, record.m_files.GetSize());
        }
    }
}

// Long lists load in time linear in their rows: they grow in steps that keep
// up with their length (four slots at a time, 60,000 rows took minutes), and
// each parent is found without comparing with every earlier row.
TEST_F(ProjectRecordTest, LongListsGrowInProportionToTheirRows)
{
    const int kFolders = 60000;
    const int kObjects = 20000;
    Record r;
    for (int i = 0; i < kFolders; ++i)
        r.files.push_back({0, "%MAINDIR%\\D" + std::to_string(i), 0});
    // Each folder object lies in the one before it; an unknown kind between
    // them adds no row.
    for (int i = 0; i < kObjects; ++i) {
        // Folder i refers to folder i - 1. The first asks for <F-1>, which does not exist and
        // stays unresolved; the one in row 19,999 gets T19998. Entries of kind 9 are dropped, so
        // 40,001 stored objects give 20,001 rows.
        r.objects.push_back({4, {"<F" + std::to_string(i - 1) + ">", "T" + std::to_string(i), "<F" + std::to_string(i) + ">"}});
        r.objects.push_back({9, {}});
    }
    r.objects.push_back({5, {"<f0>", "Program", "", "P.EXE", "", "", "", ""}});
    ASSERT_EQ(1, Load(r));

    ASSERT_EQ(kFolders, m_record.m_files.GetSize());
    EXPECT_STREQ("1 %MAINDIR%\\D0", m_record.m_files[0]);
    EXPECT_STREQ("1 %MAINDIR%\\D59999", m_record.m_files[kFolders - 1]);
    // Judged by the layout of the array and not by a clock, so the outcome does not depend on the
    // speed of the machine.
    EXPECT_TRUE(GrewInProportion(LayoutOf(m_record.m_files)));

    ASSERT_EQ(kObjects + 1, m_record.m_objectLocations.GetSize());
    EXPECT_STREQ("OBJECTID=<F-1>", m_record.m_objectLocations[0]);
    EXPECT_STREQ("T0", m_record.m_objectLocations[1]);
    EXPECT_STREQ("T19998", m_record.m_objectLocations[kObjects - 1]);
    EXPECT_STREQ("T0", m_record.m_objectLocations[kObjects]);
    for (CStringArray* list : {&m_record.m_objectClasses, &m_record.m_objectTitles, &m_record.m_objectIds,
                               &m_record.m_objectLocations, &m_record.m_objectWorkDirs, &m_record.m_objectPaths}) {
        EXPECT_EQ(kObjects + 1, list->GetSize());
        EXPECT_TRUE(GrewInProportion(LayoutOf(*list)));
    }
}

TEST_F(ProjectRecordTest, ScrambledRecordsStayInsideTheirBuffers)
{
    // Random bytes written over a sound record: whatever the loader makes of
    // them, it stays inside its buffers (the sanitizer build watches), keeps
    // the six object lists in step, and accepts only a consistent checksum.
    const std::string sound = Bytes(Everything());
    // The fixed seed makes the sequence the same in each run, so the round number in a failure
    // message can be replayed.
    uint32_t state = 2024;
    auto next = [&state] { state = state * 1664525u + 1013904223u; return state >> 8; };
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = sound;
        // Overwrites one to four bytes. C++17 evaluates the right side of the assignment below
        // first, so the new value is drawn before the position; drawing them the other way round
        // would change the scrambled records.
        for (int k = 1 + static_cast<int>(next() % 4); k > 0; --k)
            bytes[next() % bytes.size()] = static_cast<char>(next());
        CProjectRecord record;
        record.m_stream.Attach(StreamOf(bytes));
        // The result is not expected to be 0 in each round: a new byte can equal the old one, and
        // then the record is still sound.
        int loaded = record.LoadProject();
        ASSERT_EQ(record.m_objectClasses.GetSize(), record.m_objectPaths.GetSize()) << round;
        ASSERT_EQ(record.m_objectIds.GetSize(), record.m_objectLocations.GetSize()) << round;
        if (!loaded) {
            ASSERT_EQ(0, record.m_files.GetSize()) << round;
        }
        // Reading cannot pass the end of a file but seeking can, so this catches a skip that
        // follows a damaged length.
        ASSERT_LE(ftell(record.m_stream.File()), static_cast<long>(bytes.size())) << round;
    }
}

TEST_F(ProjectRecordTest, FixtureWithOddKindsLoadsAsBuilt)
{
    CProjectRecord record;
    record.m_stream.Attach(fopen(ONDRIX_FIXTURE_DIR "/odd-rows.1", "rb"));
    ASSERT_NE(nullptr, record.m_stream.File());
    // Attach only hands over the stream. In the tests above the record begins at byte 0, but here
    // the package has to be located before LoadProject can read it.
    ASSERT_EQ(1, record.m_stream.Locate());
    ASSERT_EQ(1, record.LoadProject());
    EXPECT_STREQ("\\X", record.m_destDir);
    EXPECT_EQ((std::vector<std::string>{"  %MAINDIR%\\SEVEN", "0 %MAINDIR%\\MODE5.TXT"}), Rows(record.m_files));
    EXPECT_EQ((std::vector<std::string>{"Early program", "Later folder", "Lost program", "Found program"}),
              Rows(record.m_objectTitles));
    EXPECT_EQ((std::vector<std::string>{"OBJECTID=<LATER>", "OBJECTID=", "OBJECTID=<NOWHERE>", "Later folder"}),
              Rows(record.m_objectLocations));
}

// Package location: files in a scratch directory that is the current one.
class PackageLocationTest : public ::testing::Test
{
protected:
    // install.1 is looked for in the current directory, so the tests must work in a scratch
    // directory where nothing else lies.
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Make("ondrix-location"));
        ASSERT_TRUE(m_scratch.Enter());
    }
    // Files marked as held open stay marked in the fake until Reset and would otherwise reach the
    // next test. The directory is left before it is removed, as some systems refuse to remove the
    // current one.
    void TearDown() override
    {
        fake::Reset();
        ASSERT_TRUE(m_scratch.Leave());
        m_scratch.Remove();
    }

    // Writes an installer (stand-in stub, package, trailer) through zapack's builder.
    void WriteInstaller(const std::string& path, const std::string& product)
    {
        // The MZ start matters: a file beginning with it is read through the trailer at its end,
        // while one without it, such as the bare install.1 in the tests below, is a record from
        // its first byte.
        std::string stub = "MZ" + std::string(300, 's');
        WriteFile("stub.exe", stub);
        zapack::BuildInput input;
        input.record.product = product;
        zapack::BuildOptions options;
        options.output = path;
        options.stub = fs::path("stub.exe");
        std::string error;
        ASSERT_TRUE(zapack::BuildPackage(input, options, error)) << error;
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        ASSERT_TRUE(testfile::WriteFileBytes(path, bytes)) << path;
    }
    static std::string ReadFile(const std::string& path) { return testfile::FileBytes(path); }
    // Opens and loads in one step, so (none) stands for a package that was not found as well as
    // for one that did not load. The text is copied into the result before the record goes away.
    static std::string Product(const char* exe)
    {
        CProjectRecord record;
        if (!record.m_stream.Open(exe) || !record.LoadProject())
            return "(none)";
        return static_cast<const char*>(record.m_product);
    }

    testscratch::ScratchDir m_scratch;
};

TEST_F(PackageLocationTest, AppendedPackageThroughTheTrailer)
{
    WriteInstaller("setup.exe", "Appended");
    EXPECT_EQ("Appended", Product("setup.exe"));
    EXPECT_EQ("(none)", Product("missing.exe"));
}

TEST_F(PackageLocationTest, InstallOneIsPreferred)
{
    WriteInstaller("setup.exe", "Appended");
    Record r;
    r.product = "Beside";
    WriteFile("install.1", Bytes(r));
    EXPECT_EQ("Beside", Product("setup.exe"));
}

// The package is opened through the platform layer: a file another program
// holds open is no package, and install.1 held so leaves the program's own.
TEST_F(PackageLocationTest, PackageThePlatformCannotOpenIsNotFound)
{
    WriteInstaller("setup.exe", "Appended");
    Record r;
    r.product = "Beside";
    WriteFile("install.1", Bytes(r));
    // With install.1 held, the search falls back to setup.exe. The holds add up, so after the next
    // one neither file can be opened, and Reset lifts both.
    fake::HoldOpen("install.1");
    EXPECT_EQ("Appended", Product("setup.exe"));
    fake::HoldOpen("setup.exe");
    EXPECT_EQ("(none)", Product("setup.exe"));
    fake::Reset();
    EXPECT_EQ("Beside", Product("setup.exe"));
}

TEST_F(PackageLocationTest, InstallOneBeginningWithMzIsReadThroughItsTrailer)
{
    WriteInstaller("install.1", "Inside");
    // The named program does not exist, so the product can only have come from install.1.
    EXPECT_EQ("Inside", Product("nothing-else.exe"));
}

TEST_F(PackageLocationTest, TrailerMustLeaveRoomForARecord)
{
    WriteInstaller("setup.exe", "Appended");
    const std::string exe = ReadFile("setup.exe");
    // The trailer is the last 4 bytes and holds the offset of the record, which leaves end - 4 -
    // offset bytes for the record. At the first offset below that is exactly the smallest record;
    // one further on it is a byte too few.
    const long end = static_cast<long>(exe.size());
    const long smallest = static_cast<long>(Bytes(Record()).size());
    struct { long offset; int located; } cases[] = {
        {end - 4 - smallest, 1},        // a record fits exactly (it is not ours, so it may not load)
        {end - 4 - smallest + 1, 0},
        {end - 4, 0},
        {end, 0},
        {0x7FFFFFFF, 0},
        {-1, 0},                        // 0xFFFFFFFF
    };
    for (const auto& c : cases) {
        std::string bad = exe;
        // The cast carries -1 into the trailer as 0xFFFFFFFF, an offset far beyond the end of the
        // file.
        PatchU32(bad, bad.size() - 4, static_cast<uint32_t>(c.offset));
        WriteFile("bad.exe", bad);
        CProjectRecord record;
        EXPECT_EQ(c.located, record.m_stream.Open("bad.exe")) << c.offset;
    }
    // An "MZ" file too short for a trailer and a record.
    WriteFile("tiny.exe", "MZ\0\0\0\0");
    CProjectRecord record;
    EXPECT_EQ(0, record.m_stream.Open("tiny.exe"));
}

}  // namespace
