// The uninstaller the products of the machine share in the Windows
// directory: the version its resource states (engine/FileVersion.h) decides
// whether an installation replaces it; a declared machine scope counts it as
// a shared file, once per product, and the last removal has the restart
// delete it; a package without a declared scope logs nothing for it.
#include "EngineFixture.h"

#include "engine/FileVersion.h"
#include "engine/RemovalStep.h"
#include "engine/SharedFiles.h"

namespace enginetest {
namespace {

const char kUninstaller[] = "C:\\WINDOWS\\ZAPREM.EXE";
const char kUninstallerLine[] = "SharedFile C:\\WINDOWS\\ZAPREM.EXE";

void Put16(std::string& s, size_t at, uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, size_t at, uint32_t v)
{
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

// Where the fixed version block lies in the image Image makes.
const size_t kFixedInfo = 0x200 + 0x58 + 40;

// A PE32 image of one .rsrc section that holds a version resource stating
// version (FILEVERSION words as one number): the DOS header, the PE headers,
// the resource tree (type 16, name 1, language 0x409) and VS_VERSIONINFO.
std::string Image(uint64_t version)
{
    std::string s(0x400, '\0');
    s[0] = 'M', s[1] = 'Z';
    Put32(s, 60, 64);
    s.replace(64, 4, std::string("PE\0\0", 4));
    Put16(s, 68, 0x14C);
    Put16(s, 70, 1);                // one section
    Put16(s, 84, 224);              // the optional header's size
    Put16(s, 88, 0x10B);            // PE32
    Put32(s, 88 + 92, 16);          // data directories
    Put32(s, 88 + 96 + 16, 0x1000); // the resource directory's address
    Put32(s, 88 + 96 + 20, 0x100);
    const size_t section = 88 + 224;
    s.replace(section, 5, ".rsrc");
    Put32(s, section + 8, 0x200);
    Put32(s, section + 12, 0x1000);
    Put32(s, section + 16, 0x200);
    Put32(s, section + 20, 0x200);
    // Three directories of one entry each, then the data entry.
    const size_t r = 0x200;
    Put16(s, r + 14, 1), Put32(s, r + 16, 16), Put32(s, r + 20, 0x80000018);
    Put16(s, r + 0x18 + 14, 1), Put32(s, r + 0x18 + 16, 1), Put32(s, r + 0x18 + 20, 0x80000030);
    Put16(s, r + 0x30 + 14, 1), Put32(s, r + 0x30 + 16, 0x409), Put32(s, r + 0x30 + 20, 0x48);
    Put32(s, r + 0x48, 0x1058), Put32(s, r + 0x4C, 92);
    Put16(s, r + 0x58, 92), Put16(s, r + 0x5A, 52);
    const char key[] = "VS_VERSION_INFO";
    for (size_t i = 0; i < sizeof key; ++i)
        Put16(s, r + 0x58 + 6 + 2 * i, static_cast<unsigned char>(key[i]));
    Put32(s, kFixedInfo, 0xFEEF04BD);
    Put32(s, kFixedInfo + 8, static_cast<uint32_t>(version >> 32));
    Put32(s, kFixedInfo + 12, static_cast<uint32_t>(version));
    return s;
}

const uint64_t kV1 = 0x0001000000000001ull;   // 1.0.0.1
const uint64_t kV2 = 0x0001000200000000ull;   // 1.2.0.0

TEST(FileVersion, ReadsTheFixedVersionAndRefusesWhatDoesNotHoldOne)
{
    testscratch::ScratchDir scratch;
    ASSERT_TRUE(scratch.Make("fileversion"));
    ASSERT_TRUE(scratch.Enter());
    struct Case
    {
        const char* what;
        std::string bytes;
        uint64_t version;
    };
    std::string noSignature = Image(kV2);
    Put32(noSignature, kFixedInfo, 0xFEEF04BC);
    std::string dataOutside = Image(kV2);
    Put32(dataOutside, 0x200 + 0x4C, 0x7FFFFFFF);       // its size past the section
    std::string entryOutside = Image(kV2);
    Put32(entryOutside, 0x200 + 0x30 + 20, 0x0FFFFFF0);  // the data entry past the section
    std::string manyEntries = Image(kV2);
    Put16(manyEntries, 0x200 + 14, 0xFFFF);              // the root counts entries it lacks
    Put32(manyEntries, 0x200 + 16, 3);
    std::string otherType = Image(kV2);
    Put32(otherType, 0x200 + 16, 3);                     // an icon, no version
    std::string sectionsPast = Image(kV2);
    Put32(sectionsPast, 60, 0x3F0);                      // the PE header cut by the file's end
    const Case cases[] = {
        {"1.0.0.1", Image(kV1), kV1},
        {"1.2.0.0", Image(kV2), kV2},
        {"no program", "uninstaller program", 0},
        {"cut short", Image(kV2).substr(0, 0x2A0), 0},
        {"no signature", noSignature, 0},
        {"data outside", dataOutside, 0},
        {"entry outside", entryOutside, 0},
        {"more entries than bytes", manyEntries, 0},
        {"no version resource", otherType, 0},
        {"headers past the end", sectionsPast, 0},
    };
    for (const Case& c : cases) {
        FILE* f = fopen("image.exe", "wb");
        ASSERT_NE(nullptr, f);
        fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        fclose(f);
        EXPECT_EQ(c.version, ReadFileVersion("image.exe")) << c.what;
    }
    EXPECT_EQ(0u, ReadFileVersion("missing.exe"));
    ASSERT_TRUE(scratch.Leave());
    scratch.Remove();
}

class SharedUninstaller : public EngineTest
{
protected:
    // One installation of product (scope kind), carrying the uninstaller
    // body; earlier: the product's earlier log. Returns the log, oldest first.
    std::vector<std::string> Install(const char* product, const std::string& body,
                                     CInstallScope::Kind kind = CInstallScope::kAllUsers,
                                     const std::vector<std::string>& earlier = {}, int* ran = nullptr)
    {
        CProjectRecord record;
        CInstallEngine engine(record, CInstallScope::OfKind(kind));
        record.m_product = product;
        record.m_version = "1";
        record.m_windowsDir = "C:\\WINDOWS";
        record.m_installUninstaller = 1;
        const std::string destination = std::string("C:\\").append(product);
        engine.m_destDir = destination.c_str();
        mkdir(Local(destination).c_str(), 0777);
        for (const std::string& line : earlier)
            engine.m_earlierLog.Add(line.c_str());
        Attach(record, StoredBody(body));
        const int ok = engine.RunInstallation(nullptr, nullptr, 0);
        if (ran)
            *ran = ok;
        EXPECT_EQ(0, engine.m_journal.GetFailureCount());
        return Lines(engine.m_journal.GetLines());
    }
    static std::string Count()
    {
        fake::Key& key = fake::Registry(PlatRoot::Machine)[kSharedFilesKey];
        auto value = key.find(kUninstaller);
        return value == key.end() ? "" : value->second;
    }
    // Undoes the log line that releases the uninstaller, as zaprem does
    // while it runs from that file.
    static int Release()
    {
        RemovalStep step;
        PrepareRemovalStep(kUninstallerLine, nullptr, &step);
        fake::HoldRenamable(kUninstaller);
        return CarryOutRemovalStep(step);
    }
};

// Older, equal, newer, none and damaged against what is there: only a build
// at least as new replaces it; a file without a version is the oldest.
TEST_F(SharedUninstaller, OnlyABuildAtLeastAsNewReplacesIt)
{
    std::string damaged = Image(kV2);
    Put32(damaged, 0x200 + 0x4C, 0x7FFFFFFF);
    struct Case
    {
        const char* what;
        std::string there, packaged;
        bool replaced;
    } cases[] = {
        {"older packaged", Image(kV2), Image(kV1), false},
        {"equal", Image(kV1), Image(kV1) + "x", true},
        {"newer packaged", Image(kV1), Image(kV2), true},
        {"packaged without version", Image(kV1), "uninstaller program", false},
        {"none there", "an old build", Image(kV1), true},
        {"neither has one", "an old build", "uninstaller program", true},
        {"damaged there", damaged, Image(kV1), true},
        {"damaged packaged", Image(kV1), damaged, false},
    };
    for (const Case& c : cases) {
        for (CInstallScope::Kind kind : {CInstallScope::kAllUsers, CInstallScope::kMachine}) {
            WriteFile("C:/WINDOWS/ZAPREM.EXE", c.there);
            Install("A", c.packaged, kind);
            EXPECT_EQ(c.replaced ? c.packaged : c.there, ReadFile("C:/WINDOWS/ZAPREM.EXE")) << c.what;
        }
    }
    // The user's own copy beside the log is the product's: written whatever.
    WriteFile("C:/A/ZAPREM.EXE", Image(kV2));
    CProjectRecord record;
    CInstallEngine engine(record, CInstallScope::User());
    record.m_product = "A";
    record.m_installUninstaller = 1;
    engine.m_destDir = "C:\\A";
    Attach(record, StoredBody(Image(kV1)));
    engine.RunInstallation(nullptr, nullptr, 0);
    EXPECT_EQ(Image(kV1), ReadFile("C:/A/ZAPREM.EXE"));
}

// Two products count it, a reinstall does not count twice, each removal
// counts one less and the last one has the restart delete it (its name: it
// is the running program).
TEST_F(SharedUninstaller, CountedOncePerProductAndTheLastRemovalDeletesIt)
{
    const std::vector<std::string> a = Install("A", Image(kV1));
    EXPECT_EQ((std::vector<std::string>{"CreateFolder C:\\A", kUninstallerLine,
                                        "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A",
                                        "Application A 1"}),
              a);
    EXPECT_EQ("dword:1", Count());
    Install("B", Image(kV1));
    EXPECT_EQ("dword:2", Count());
    // A again, its earlier log naming the count.
    const std::vector<std::string> again = Install("A", Image(kV1), CInstallScope::kAllUsers, a);
    EXPECT_EQ(1, std::count(again.begin(), again.end(), kUninstallerLine));
    EXPECT_EQ("dword:2", Count());

    EXPECT_EQ(1, Release());
    EXPECT_EQ("dword:1", Count());
    EXPECT_TRUE(fake::PendingDeletions().empty());
    EXPECT_EQ(1, Release());
    EXPECT_EQ("", Count());
    EXPECT_EQ(std::vector<std::string>{kUninstaller}, fake::PendingDeletions());
    EXPECT_TRUE(Exists("C:/WINDOWS/ZAPREM.EXE")) << "it runs until then";
    fake::Restart();
    EXPECT_FALSE(Exists("C:/WINDOWS/ZAPREM.EXE"));
}

// An installation between the last removal and the restart keeps the
// uninstaller its entry names: the deletion waiting for it is withdrawn.
TEST_F(SharedUninstaller, AnInstallationBeforeTheRestartKeepsIt)
{
    Install("A", Image(kV1));
    EXPECT_EQ(1, Release());
    ASSERT_EQ(std::vector<std::string>{kUninstaller}, fake::PendingDeletions());
    fake::ReleaseAll();
    fake::PendingDeletions().push_back("C:\\Other\\file.tmp");
    Install("B", Image(kV1));
    EXPECT_EQ(std::vector<std::string>{"C:\\Other\\file.tmp"}, fake::PendingDeletions());
    fake::Restart();
    EXPECT_EQ(Image(kV1), ReadFile("C:/WINDOWS/ZAPREM.EXE"));
    EXPECT_EQ("dword:2", Count()) << "found there uncounted: it counts for its owner too";
}

// One there from an installation made before counting (no count) stays for
// good: that installation will never count it down.
TEST_F(SharedUninstaller, OneThereWithoutACountOutlivesTheRemoval)
{
    WriteFile("C:/WINDOWS/ZAPREM.EXE", "an old build");
    Install("A", Image(kV1));
    EXPECT_EQ("dword:2", Count());
    EXPECT_EQ(1, Release());
    EXPECT_EQ("dword:1", Count());
    EXPECT_TRUE(fake::PendingDeletions().empty());
}

// A package without a declared scope: its log is as before (no line for the
// uninstaller), and it counts nothing where nobody counts; where others
// count it, one use more that nothing releases.
TEST_F(SharedUninstaller, APackageWithoutADeclaredScopeLogsNothingForIt)
{
    const std::vector<std::string> lines = Install("P", Image(kV1), CInstallScope::kMachine);
    EXPECT_EQ((std::vector<std::string>{"CreateFolder C:\\P",
                                        "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\P",
                                        "Application P 1"}),
              lines);
    EXPECT_EQ("", Count());
    Install("A", Image(kV1));
    EXPECT_EQ("dword:2", Count());     // P's copy, not counted, counts as one
    Install("P", Image(kV1), CInstallScope::kMachine, lines);
    EXPECT_EQ("dword:3", Count());
    EXPECT_EQ(1, Release());
    EXPECT_EQ("dword:2", Count());
}

// A run rolled back leaves the count as it was.
TEST_F(SharedUninstaller, ARolledBackRunLeavesTheCount)
{
    Install("A", Image(kV1));
    ASSERT_EQ("dword:1", Count());
    fake::FailKeyCreation("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\B");
    int ran = 1;
    CProjectRecord record;
    CInstallEngine engine(record, CInstallScope::AllUsers());
    record.m_product = "B";
    record.m_windowsDir = "C:\\WINDOWS";
    record.m_installUninstaller = 1;
    engine.m_destDir = "C:\\B";
    mkdir("C:/B", 0777);
    Attach(record, StoredBody(Image(kV1)));
    ran = engine.RunInstallation(nullptr, nullptr, 0);
    EXPECT_EQ(0, ran);
    EXPECT_EQ("dword:1", Count());
}

}  // namespace
}  // namespace enginetest
