// Whole packages installed on the host: the loader leaves the stream on the
// first body, the wizard's text bodies go by, and the run consumes every
// remaining body in order.
#include "EngineFixture.h"

#include "engine/InstallSession.h"
#include "package/PackageCheck.h"
#include "platform/Platform.h"
#include "framework/TextCodec.h"
#include "package/CheckBlock.h"
#include "platform/fake/FakePlatform.h"
#include "tools/zapack/CheckBlockWriter.h"
#include "tools/zapack/PackageWriter.h"

namespace enginetest {
namespace {

using PackageInstall = EngineTest;

// What the installation session does before the run: fill the three
// directories, load the record, pass the readme and licence bodies by, and
// offer the destination.
void Load(CProjectRecord& record, CInstallEngine& engine, const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f) << path;
    record.m_stream.Attach(f);
    ASSERT_EQ(1, record.OpenToFirstBody(nullptr, nullptr, nullptr));
    engine.OfferDestination();
}

// Where the last body ends: at the extension record zapack writes in front
// of the package's check block.
long LastBodyEnd(CProjectRecord& record)
{
    PackageCheckReport report;
    EXPECT_EQ(1, VerifyPackage(record, nullptr, &report)) << (report.why ? report.why : "");
    EXPECT_EQ(1, report.blockFound);
    EXPECT_EQ(1, record.m_stream.Extension().found);
    EXPECT_EQ(report.extensionAt + static_cast<long>(report.extensionLength), report.blockAt);
    return report.extensionAt;
}

void ExpectFixtureStamp(const std::string& path)
{
    SCOPED_TRACE(path);
    // DOS 0x576E 0xB1AA: 2023-11-14 22:13:20, local time.
    struct tm t = LocalWriteTime(path);
    EXPECT_EQ(2023, t.tm_year + 1900);
    EXPECT_EQ(11, t.tm_mon + 1);
    EXPECT_EQ(14, t.tm_mday);
    EXPECT_EQ(22, t.tm_hour);
    EXPECT_EQ(13, t.tm_min);
    EXPECT_EQ(20, t.tm_sec);
}

void ExpectBasicInstalled(CInstallEngine& engine)
{
    EXPECT_EQ(0, engine.m_journal.GetFailureCount());
    const std::string payload = PAYLOAD_DIR;
    const struct
    {
        const char* installed;
        const char* source;
    } files[] = {
        {"C:/MyApp/APP.EXE", "APP.EXE"},
        {"C:/WINDOWS/SYSTEM/MYLIB.DLL", "MYLIB.DLL"},
        {"C:/MyApp/SETTINGS.INI", "SETTINGS.INI"},
        {"C:/MyApp/NOTES.TXT", "NOTES.TXT"},
        {"C:/MyApp/docs/guide/chapter1.txt", "docs/guide/chapter1.txt"},
        {"C:/MyApp/docs/index.txt", "docs/index.txt"},
    };
    for (const auto& f : files) {
        EXPECT_EQ(ReadFile(payload + "/" + f.source), ReadFile(f.installed)) << f.installed;
        ExpectFixtureStamp(f.installed);
    }
    EXPECT_FALSE(Exists("C:/MyApp/DATA"));
    EXPECT_EQ(ReadFile(std::string(GENERATED_DIR) + "/zaprem-standin.exe"), ReadFile("C:/WINDOWS/ZAPREM.EXE"));

    const std::vector<std::string> file = {
        "Application MyApp 1.0",
        "Run %MAINDIR%\\APP.EXE /setup",   // run entries are recorded as stored
        "CreateObject MyApp\\Notes.lnk",
        "CreateObject MyApp\\MyApp.lnk",
        "CreateFolder MyApp",
        "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp",
        "CopyFile C:\\MyApp\\docs\\index.txt",
        "CopyFile C:\\MyApp\\docs\\guide\\chapter1.txt",
        "CreateFolder C:\\MyApp\\docs\\guide",    // folder rows zapack adds for the tree
        "CreateFolder C:\\MyApp\\docs",
        "CreateFolder C:\\MyApp\\DATA",
        "CopyFile C:\\MyApp\\NOTES.TXT",
        "CopyFile C:\\MyApp\\SETTINGS.INI",
        "CopyFile C:\\WINDOWS\\SYSTEM\\MYLIB.DLL",
        "CopyFile C:\\MyApp\\APP.EXE",
        "CreateFolder C:\\MyApp",
        "Run early entry",
    };
    const std::vector<std::string> lines = Lines(engine.m_journal.GetLines());
    EXPECT_EQ(file, std::vector<std::string>(lines.rbegin(), lines.rend()));

    ASSERT_EQ(2u, fake::ShellLinks().size());
    EXPECT_EQ("C:\\Programs\\MyApp\\MyApp.lnk", fake::ShellLinks()[0].linkPath);
    EXPECT_EQ("C:\\MyApp\\APP.EXE", fake::ShellLinks()[0].target);
    EXPECT_EQ("C:\\MyApp", fake::ShellLinks()[0].workDir);
    EXPECT_EQ("C:\\Programs\\MyApp\\Notes.lnk", fake::ShellLinks()[1].linkPath);
    EXPECT_EQ("C:\\WINDOWS\\NOTEPAD.EXE", fake::ShellLinks()[1].target);
    EXPECT_EQ("C:\\MyApp\\NOTES.TXT", fake::ShellLinks()[1].arguments);
    EXPECT_EQ("C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log",
              fake::Registry()["SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp"]["UninstallString"]);
}

void MakeDrive()
{
    mkdir("C:/WINDOWS", 0777);
    ASSERT_EQ(0, mkdir("C:/WINDOWS/SYSTEM", 0777));
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
}

TEST_F(PackageInstall, BasicFixtureInstallsEveryBodyInOrder)
{
    MakeDrive();
    CProjectRecord record;
    CInstallEngine engine(record);
    Load(record, engine, std::string(FIXTURE_DIR) + "/basic.1");
    EXPECT_STREQ("C:\\Program Files\\MyApp", engine.m_destDir);
    engine.RunInstallation("C:\\MyApp", nullptr, 50);
    ExpectBasicInstalled(engine);
    EXPECT_EQ(LastBodyEnd(record), ftell(record.m_stream.File()));
    EXPECT_EQ(std::vector<int>(10, 50), fake::Sleeps());
}

// A payload text as the package stores it: CR LF line ends.
std::string StoredText(const std::string& name)
{
    std::string stored;
    for (char c : ReadFile(std::string(PAYLOAD_DIR) + name)) {
        if (c == '\n')
            stored += '\r';
        stored += c;
    }
    return stored;
}

// The installer's road, through its installation session: the package
// opened by name, the texts read on the way, and the stream on the first file
// body, for the package beside the stub and the one appended to it alike.
TEST_F(PackageInstall, TextsAreReadOnTheWayToTheFirstFileBody)
{
    for (const char* name : {"/basic.1", "/basic.exe"}) {
        SCOPED_TRACE(name);
        fake::Reset();
        MakeDrive();
        CInstallSession session;
        ASSERT_EQ(1, session.Open((std::string(FIXTURE_DIR) + name).c_str()));
        ASSERT_EQ(1, session.PackageIsSound());
        CInstallEngine& engine = session.m_engine;
        EXPECT_EQ(StoredText("/README.txt"), static_cast<const char*>(session.m_readmeText));
        EXPECT_EQ(StoredText("/LICENSE.txt"), static_cast<const char*>(session.m_licenceText));
        EXPECT_STREQ("C:\\Program Files\\MyApp", engine.m_destDir);
        engine.RunInstallation("C:\\MyApp", nullptr, 0);
        ExpectBasicInstalled(engine);
        RemoveTree("C:");
        ASSERT_EQ(0, mkdir("C:", 0777));
    }
    CProjectRecord record;
    CInstallEngine engine(record);
    CString readme = "untouched";
    EXPECT_EQ(0, record.OpenToFirstBody("missing.exe", &readme, nullptr));
    EXPECT_STREQ("untouched", readme);
}

// A second session of the same product offers the directory the first
// installed into; the record keeps the destination it was loaded with.
TEST_F(PackageInstall, SessionOffersTheEarlierInstallationsDirectory)
{
    MakeDrive();
    const std::string package = std::string(FIXTURE_DIR) + "/basic.1";
    {
        CInstallSession first;
        ASSERT_EQ(1, first.Open(package.c_str()));
        first.m_engine.RunInstallation("C:\\MyApp", nullptr, 0);
        ExpectBasicInstalled(first.m_engine);
    }
    CInstallSession second;
    ASSERT_EQ(1, second.Open(package.c_str()));
    EXPECT_STREQ("C:\\MyApp", second.m_engine.m_destDir);
    EXPECT_STREQ("C:\\MyApp", second.m_engine.m_earlierDir);
    EXPECT_STREQ("C:\\Program Files\\MyApp", second.m_record.m_destDir);

    CInstallSession missing;
    EXPECT_EQ(0, missing.Open("missing.exe"));
    EXPECT_EQ(0, missing.PackageIsSound());
    EXPECT_STREQ("", missing.m_engine.m_destDir);
}

TEST_F(PackageInstall, AppendedPackageStopsBeforeTheTrailer)
{
    MakeDrive();
    CProjectRecord record;
    CInstallEngine engine(record);
    Load(record, engine, std::string(FIXTURE_DIR) + "/basic.exe");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    ExpectBasicInstalled(engine);
    EXPECT_EQ(LastBodyEnd(record), ftell(record.m_stream.File()));
    EXPECT_EQ(record.m_stream.FileEnd() - 4, record.m_stream.DataEnd());
}

TEST_F(PackageInstall, SecondRunUnderTheModesKeepsWhatIsNotOlder)
{
    MakeDrive();
    {
        CProjectRecord record;
        CInstallEngine engine(record);
        Load(record, engine, std::string(FIXTURE_DIR) + "/basic.1");
        engine.RunInstallation("C:\\MyApp", nullptr, 0);
    }
    // Local edits, newer than the package's stamp.
    WriteFile("C:/MyApp/SETTINGS.INI", "edited");
    WriteFile("C:/WINDOWS/SYSTEM/MYLIB.DLL", "newer library");
    fake::Reset();
    CProjectRecord record;
    CInstallEngine engine(record);
    Load(record, engine, std::string(FIXTURE_DIR) + "/basic.1");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    EXPECT_EQ("edited", ReadFile("C:/MyApp/SETTINGS.INI"));
    EXPECT_EQ("newer library", ReadFile("C:/WINDOWS/SYSTEM/MYLIB.DLL"));
    EXPECT_EQ(ReadFile(std::string(PAYLOAD_DIR) + "/NOTES.TXT"), ReadFile("C:/MyApp/NOTES.bak"));
    const std::vector<std::string> lines = Lines(engine.m_journal.GetLines());
    const std::vector<std::string> files(lines.begin() + 2, lines.begin() + 6);
    const std::vector<std::string> expected = {
        "CopyFile C:\\MyApp\\APP.EXE",
        "Rename \"C:\\MyApp\\NOTES.TXT\" \"C:\\MyApp\\NOTES.bak\"",
        "CopyFile C:\\MyApp\\NOTES.TXT",
        "CreateFolder C:\\MyApp\\DATA",
    };
    EXPECT_EQ(expected, files);
    EXPECT_EQ(ReadFile(std::string(GENERATED_DIR) + "/zaprem-standin.exe"), ReadFile("C:/WINDOWS/ZAPREM.EXE"));
    EXPECT_EQ(LastBodyEnd(record), ftell(record.m_stream.File()));
}

// A package written here: three files, the middle one damaged, and the
// uninstaller; or the same package cut 10 bytes into its last file body's
// stream.
std::string WrittenPackage(bool damageMiddle, bool cut = false)
{
    zapack::Record record;
    record.product = "Cut";
    record.version = "1";
    record.destination = "C:\\Cut";
    record.uninstallerFlag = 1;
    for (const char* name : {"%MAINDIR%\\ONE", "%MAINDIR%\\TWO", "%MAINDIR%\\THREE"}) {
        zapack::FileEntry entry;
        entry.path = name;
        record.files.push_back(entry);
    }
    zapack::MemorySink sink;
    EXPECT_TRUE(zapack::WriteRecord(sink, record).has_value());
    std::string error;
    const uint16_t date = DosDate(2020, 2, 2), time = DosTime(2, 2, 2);
    EXPECT_TRUE(zapack::WriteCompressedBody(sink, zapack::ReadFromString("one"), date, time, 9, error));
    const size_t middle = sink.bytes.size();
    EXPECT_TRUE(zapack::WriteCompressedBody(sink, zapack::ReadFromString(NoiseBytes(3000)), date, time, 9, error));
    if (damageMiddle)
        sink.bytes[middle + 8 + 1500] ^= 0x11;
    const size_t third = sink.bytes.size();
    EXPECT_TRUE(zapack::WriteCompressedBody(sink, zapack::ReadFromString(std::string(9000, '3')), date, time, 9,
                                            error));
    EXPECT_GT(sink.bytes.size() - third, 8u + 10u + 4u);
    EXPECT_TRUE(zapack::WriteStoredBody(sink, zapack::ReadFromString("MZ uninstaller"), error));
    std::string bytes = sink.bytes;
    if (cut)
        bytes.resize(third + 8 + 10);
    return bytes;
}

TEST_F(PackageInstall, DamagedBodyInTheMiddleLeavesTheOthersIntact)
{
    MakeDrive();
    WriteFile("package.1", WrittenPackage(true));
    CProjectRecord record;
    CInstallEngine engine(record);
    Load(record, engine, "package.1");
    engine.RunInstallation(nullptr, nullptr, 0);
    EXPECT_EQ("one", ReadFile("C:/Cut/ONE"));
    EXPECT_FALSE(Exists("C:/Cut/TWO"));
    EXPECT_EQ(std::string(9000, '3'), ReadFile("C:/Cut/THREE"));
    EXPECT_EQ("MZ uninstaller", ReadFile("C:/WINDOWS/ZAPREM.EXE"));
    ASSERT_EQ(1, engine.m_journal.GetFailureCount());
    EXPECT_STREQ("C:\\Cut\\TWO", engine.m_journal.GetFailurePath(0));
    EXPECT_EQ(record.m_stream.FileEnd(), ftell(record.m_stream.File()));
}

TEST_F(PackageInstall, PackageCutInsideALaterBodyInstallsWhatCameBefore)
{
    MakeDrive();
    // The stored uninstaller is gone too.
    WriteFile("package.1", WrittenPackage(false, true));
    CProjectRecord record;
    CInstallEngine engine(record);
    Load(record, engine, "package.1");
    engine.RunInstallation(nullptr, nullptr, 0);
    EXPECT_EQ("one", ReadFile("C:/Cut/ONE"));
    EXPECT_EQ(NoiseBytes(3000), ReadFile("C:/Cut/TWO"));
    EXPECT_FALSE(Exists("C:/Cut/THREE"));
    EXPECT_FALSE(Exists("C:/WINDOWS/ZAPREM.EXE"));
    ASSERT_EQ(2, engine.m_journal.GetFailureCount());
    EXPECT_STREQ("C:\\Cut\\THREE", engine.m_journal.GetFailurePath(0));
    EXPECT_STREQ("C:\\WINDOWS\\ZAPREM.EXE", engine.m_journal.GetFailurePath(1));
    EXPECT_EQ(record.m_stream.FileEnd(), ftell(record.m_stream.File()));
}

// A package of these texts, with the text-encoding field when utf8, its
// extension record and check block as zapack writes them.
std::string TextPackage(const std::string& product, const std::string& dest, const std::string& file,
                        const std::string& readme, bool utf8)
{
    zapack::Record r;
    r.product = product;
    r.destination = dest;
    r.readmeFlag = 1;
    r.files = {{0, file, 0}};
    r.objects.push_back({4, {"", product, "<" + product + ">"}});
    zapack::MemorySink sink;
    EXPECT_TRUE(zapack::WriteRecord(sink, r).has_value());
    std::string error;
    EXPECT_TRUE(zapack::WriteStoredBody(sink, zapack::ReadFromString(readme), error));
    std::string package = sink.bytes + zapack::ExtensionRecordBytes(zapack::TextEncodingFieldBytes(utf8));
    uint8_t block[kCheckBlockMax];
    const uint32_t n = MakeCheckBlock(zapack::BytesCheckCrc(package.data(), package.size()), package.size(), 0, block);
    return package + std::string(reinterpret_cast<const char*>(block), n);
}

TEST_F(PackageInstall, TextsComeInTheEncodingTheRunUses)
{
    const std::string omega = "\xCE\xA9", eAcute = "\xC3\xA9";
    const struct
    {
        const char* name;
        unsigned codePage;
        bool utf8;
        std::string stored;     // product, folder title and file name
        int sound, unshown;
        std::string loaded;
    } cases[] = {
        {"Windows-1252, run in UTF-8", 65001, false, "Caf\xE9", 1, 0, "Caf" + eAcute},
        {"Windows-1252 where the system keeps Windows-1252", 1252, false, "Caf\xE9", 1, 0, "Caf\xE9"},
        {"UTF-8, run in UTF-8", 65001, true, "Tally " + omega, 1, 0, "Tally " + omega},
        {"UTF-8 the system's code page can hold", 1252, true, "Caf" + eAcute, 1, 0, "Caf\xE9"},
        {"UTF-8 the system's code page cannot hold", 1252, true, "Tally " + omega, 0, 1, ""},
        {"UTF-8 that is not UTF-8", 65001, true, "Caf\xE9", 0, 0, ""},
        {"UTF-8 cut inside a character", 65001, true, "Tally \xCE", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        fake::SetCodePage(c.codePage);
        const std::string bytes = TextPackage(c.stored, "%PROGRAM%\\" + c.stored, "%MAINDIR%\\" + c.stored + ".txt",
                                              "readme " + c.stored, c.utf8);
        CInstallSession session;
        session.m_record.m_stream.Attach(testbytes::StreamOf(bytes));
        EXPECT_EQ(c.sound, session.Open(nullptr));
        EXPECT_EQ(c.unshown, session.TextsUnshown());
        if (!c.sound)
            continue;
        const CProjectRecord& record = session.m_record;
        EXPECT_EQ(c.loaded, static_cast<const char*>(record.m_product));
        EXPECT_EQ("C:\\Program Files\\" + c.loaded, static_cast<const char*>(record.m_destDir));
        EXPECT_EQ("1 %MAINDIR%\\" + c.loaded + ".txt", static_cast<const char*>(record.m_files[0]));
        EXPECT_EQ(c.loaded, static_cast<const char*>(record.m_objectTitles[0]));
        EXPECT_EQ("OBJECTID=<" + c.loaded + ">", static_cast<const char*>(record.m_objectIds[0]));
        EXPECT_EQ("readme " + c.loaded, static_cast<const char*>(session.m_readmeText));
        EXPECT_EQ(1, VerifyPackage(session.m_record, nullptr, nullptr));
    }
}

}  // namespace
}  // namespace enginetest
