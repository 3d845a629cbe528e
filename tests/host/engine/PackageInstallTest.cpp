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
#include "tools/zapack/SolidCompressor.h"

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

// The zlib package and the solid LZMA package of one manifest install the
// same files, stamps and log, reading every body in order.
TEST_F(PackageInstall, BasicFixtureInstallsEveryBodyInOrder)
{
    for (const char* name : {"/basic.1", "/basic-lzma.1"}) {
        SCOPED_TRACE(name);
        fake::Reset();
        MakeDrive();
        CProjectRecord record;
        CInstallEngine engine(record);
        Load(record, engine, std::string(FIXTURE_DIR) + name);
        // As the installer does before its first page: the check reads the
        // extension record, which says how the file bodies are compressed.
        ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
        EXPECT_STREQ("C:\\Program Files\\MyApp", engine.m_destDir);
        engine.RunInstallation("C:\\MyApp", nullptr, 50);
        ExpectBasicInstalled(engine);
        EXPECT_EQ(LastBodyEnd(record), ftell(record.m_stream.File()));
        EXPECT_EQ(std::vector<int>(10, 50), fake::Sleeps());
        RemoveTree("C:");
        ASSERT_EQ(0, mkdir("C:", 0777));
    }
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
    // The update modes skip a body, the backup mode renames: in a solid
    // package the skipped rows' bytes are inflated past, not sought past.
    for (const char* name : {"/basic.1", "/basic-lzma.1"}) {
        SCOPED_TRACE(name);
        fake::Reset();
        RemoveTree("C:");
        ASSERT_EQ(0, mkdir("C:", 0777));
        MakeDrive();
        {
            CProjectRecord record;
            CInstallEngine engine(record);
            Load(record, engine, std::string(FIXTURE_DIR) + name);
            ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
            engine.RunInstallation("C:\\MyApp", nullptr, 0);
        }
        // Local edits, newer than the package's stamp.
        WriteFile("C:/MyApp/SETTINGS.INI", "edited");
        WriteFile("C:/WINDOWS/SYSTEM/MYLIB.DLL", "newer library");
        fake::Reset();
        CProjectRecord record;
        CInstallEngine engine(record);
        Load(record, engine, std::string(FIXTURE_DIR) + name);
        ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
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

// The solid fixtures of 1 MiB blocks, sharing one dictionary and each on its
// own: a file across the first block's end, noise, an empty file.
TEST_F(PackageInstall, SolidBlocksJoinAcrossTheirEnds)
{
    for (const char* name : {"/large-lzma.1", "/large-lzma-alone.1"}) {
        SCOPED_TRACE(name);
        fake::Reset();
        CProjectRecord record;
        CInstallEngine engine(record);
        Load(record, engine, std::string(FIXTURE_DIR) + name);
        ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
        ASSERT_EQ(kBodyCodecSolidLzma, record.m_stream.Extension().codec);
        EXPECT_EQ(strcmp(name, "/large-lzma.1") == 0, record.m_stream.Extension().continued != 0);
        ASSERT_EQ(1u << 20, record.m_stream.Extension().blockSize);
        EXPECT_EQ(1, engine.RunInstallation("C:\\Large", nullptr, 0));
        EXPECT_EQ(0, engine.m_journal.GetFailureCount());
        EXPECT_EQ(ReadFile(std::string(GENERATED_DIR) + "/large-text.txt"), ReadFile("C:/Large/LARGE.TXT"));
        EXPECT_EQ(ReadFile(std::string(GENERATED_DIR) + "/noise.bin"), ReadFile("C:/Large/NOISE.BIN"));
        EXPECT_TRUE(Exists("C:/Large/EMPTY.DAT"));
        EXPECT_EQ("", ReadFile("C:/Large/EMPTY.DAT"));
        EXPECT_EQ(LastBodyEnd(record), ftell(record.m_stream.File()));
    }
}

// A package's bytes with its check block's CRC made to match them again, as
// a forger would.
std::string Resealed(std::string bytes)
{
    const size_t blockAt = bytes.size() - LoadLittleEndian32(reinterpret_cast<const uint8_t*>(&bytes[bytes.size() - 8]));
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(blockAt)));
    for (int i = 0; i < 4; ++i)
        bytes[blockAt + 12 + i] = static_cast<char>(crc >> (8 * i));
    return bytes;
}

size_t Find(const std::string& bytes, const std::string& what)
{
    const size_t at = bytes.find(what);
    EXPECT_NE(std::string::npos, at) << what.size();
    return at;
}

void PutLittleEndian32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// What the package check refuses before any page or write: changed bytes
// (the CRC), and, even when the CRC is made to match, a body codec field
// past the installer's bounds or solid bodies that do not fit it.
TEST_F(PackageInstall, DamagedSolidPackagesAreRefusedByTheCheck)
{
    const std::string basic = ReadFile(std::string(FIXTURE_DIR) + "/basic-lzma.1");
    const std::string large = ReadFile(std::string(FIXTURE_DIR) + "/large-lzma.1");
    const std::string field("\x06\x00\x01\x00\x0a\x00\x00\x00", 8);
    const std::string magic(kSolidMagic, sizeof kSolidMagic);
    struct Case
    {
        const char* what;
        const std::string* package;
        std::function<void(std::string&)> change;
        bool reseal;
    } cases[] = {
        {"a byte of the stream", &basic, [&](std::string& b) { b[Find(b, magic) + 20] ^= 0x40; }, false},
        {"the stream cut short", &basic, [&](std::string& b) { b.erase(Find(b, magic) + 30, 1); }, false},
        {"a dictionary over 64 MiB", &basic,
         [&](std::string& b) { PutLittleEndian32(b, Find(b, field) + 8 + 2, (64u << 20) + 1); }, true},
        {"a dictionary under 4 KiB", &basic, [&](std::string& b) { PutLittleEndian32(b, Find(b, field) + 8 + 2, 4095); }, true},
        {"lc + lp over 8", &basic, [&](std::string& b) { b[Find(b, field) + 8 + 1] = static_cast<char>((2 * 5 + 1) * 9 + 8); }, true},
        {"properties past their range", &basic, [&](std::string& b) { b[Find(b, field) + 8 + 1] = static_cast<char>(225); }, true},
        {"a codec not known", &basic, [&](std::string& b) { b[Find(b, field) + 8] = 3; }, true},
        {"a shared dictionary off the 16-byte grid", &large,
         [&](std::string& b) { PutLittleEndian32(b, Find(b, field) + 8 + 2, (4u << 20) + 8); }, true},
        {"a block size that needs another number of blocks", &large,
         [&](std::string& b) { PutLittleEndian32(b, Find(b, field) + 8 + 6, 2u << 20); }, true},
        {"a block length past the body", &large,
         [&](std::string& b) { b[Find(b, magic) + 4 + 1] ^= 0x01; }, true},
        {"the magic", &basic, [&](std::string& b) { b[Find(b, magic)] = 'X'; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = *c.package;
        c.change(bytes);
        if (c.reseal)
            bytes = Resealed(bytes);
        WriteFile("package.1", bytes);
        CProjectRecord record;
        CInstallEngine engine(record);
        Load(record, engine, "package.1");
        EXPECT_EQ(0, VerifyPackage(record, nullptr, nullptr));
    }
    // Resealing alone changes nothing.
    WriteFile("package.1", Resealed(large));
    CProjectRecord record;
    CInstallEngine engine(record);
    Load(record, engine, "package.1");
    EXPECT_EQ(1, VerifyPackage(record, nullptr, nullptr));
}


// A solid package whose CRC and layout are sound but whose stream lies, as
// only a forger makes one: a file per row and the uninstaller, each row
// stating `stated` bytes where it holds `content`, the whole in one block
// compressed with a 1 MiB dictionary, the field stating `dictionary`.
struct ForgedRow
{
    std::string content;
    uint32_t stated;
};

std::string ForgedSolidPackage(const std::vector<ForgedRow>& rows, uint32_t dictionary, uint8_t props)
{
    zapack::Record record;
    record.product = "Forged";
    record.version = "1";
    record.destination = "C:\\Forged";
    record.uninstallerFlag = 1;
    std::string inflated;
    uint64_t total = 0;
    const uint16_t date = DosDate(2020, 2, 2), time = DosTime(2, 2, 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        zapack::FileEntry entry;
        entry.path = "%MAINDIR%\\F" + std::to_string(i);
        record.files.push_back(entry);
        zapack::PutU32(inflated, rows[i].stated);
        zapack::PutU32(inflated, date | static_cast<uint32_t>(time) << 16);
        inflated += rows[i].content;
        total += rows[i].content.size();
    }
    zapack::MemorySink sink;
    EXPECT_TRUE(zapack::WriteRecord(sink, record).has_value());
    zapack::LzmaSettings settings = zapack::SolidLzmaSettings(1u << 20, 0);
    settings.props = props;
    std::string block;
    EXPECT_TRUE(zapack::CompressSolidBlock(inflated, 0, 0, settings, block));
    std::string body(kSolidMagic, sizeof kSolidMagic);
    zapack::PutU32(body, static_cast<uint32_t>(block.size()));
    body += block;
    const uint32_t placeholder = kPlaceholderDate | static_cast<uint32_t>(kPlaceholderTime) << 16;
    std::string bodies;
    for (size_t i = 0; i < rows.size(); ++i) {
        zapack::PutU32(bodies, i == 0 ? static_cast<uint32_t>(body.size()) : 0);
        zapack::PutU32(bodies, placeholder);
        if (i == 0)
            bodies += body;
    }
    EXPECT_TRUE(sink.Write(bodies.data(), bodies.size()));
    std::string error;
    EXPECT_TRUE(zapack::WriteStoredBody(sink, zapack::ReadFromString("MZ uninstaller"), error));
    settings.dictionarySize = dictionary;
    const std::string extension =
        zapack::ExtensionRecordBytes(zapack::TotalSizeFieldBytes(total) + zapack::BodyCodecFieldBytes(settings));
    EXPECT_TRUE(sink.Write(extension.data(), extension.size()));
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(sink.bytes.data()), static_cast<uInt>(sink.bytes.size())));
    return sink.bytes + zapack::CheckBlockBytes(crc, sink.bytes.size());
}

// What the check cannot see without inflating everything: the rows' sizes
// and the stream's own content. The run finds it and rolls back: nothing of
// the package is left, the uninstaller included. Honest streams install
// with every literal context the installer takes.
TEST_F(PackageInstall, LyingSolidStreamsAreRolledBack)
{
    const std::string noise = NoiseBytes(70000);
    const std::vector<ForgedRow> honest = {{"one", 3}, {noise + noise, 140000}, {std::string(5000, '3'), 5000}};
    struct Case
    {
        const char* what;
        std::vector<ForgedRow> rows;
        uint32_t dictionary;
        int installs;
        uint8_t props;
    } cases[] = {
        {"honest", honest, 1u << 20, 1, 3},
        {"honest, no literal context", honest, 1u << 20, 1, 0},
        {"honest, eight literal context bits", honest, 1u << 20, 1, 8},
        {"honest, four literal context and four literal position bits", honest, 1u << 20, 1, 4 + 9 * 4},
        {"a row stating a byte more", {honest[0], {honest[1].content, 140001}, honest[2]}, 1u << 20, 0, 3},
        {"a row stating a byte less", {honest[0], {honest[1].content, 139999}, honest[2]}, 1u << 20, 0, 3},
        {"the last row stating a byte less", {honest[0], honest[1], {honest[2].content, 4999}}, 1u << 20, 0, 3},
        {"a dictionary smaller than the stream needs", honest, 64u << 10, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Reset();
        RemoveTree("C:");
        ASSERT_EQ(0, mkdir("C:", 0777));
        MakeDrive();
        WriteFile("package.1", ForgedSolidPackage(c.rows, c.dictionary, c.props));
        CProjectRecord record;
        CInstallEngine engine(record);
        Load(record, engine, "package.1");
        ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
        EXPECT_EQ(c.installs, engine.RunInstallation(nullptr, nullptr, 0));
        if (c.installs) {
            EXPECT_EQ("one", ReadFile("C:/Forged/F0"));
            EXPECT_EQ(noise + noise, ReadFile("C:/Forged/F1"));
            EXPECT_EQ(std::string(5000, '3'), ReadFile("C:/Forged/F2"));
            EXPECT_EQ("MZ uninstaller", ReadFile("C:/WINDOWS/ZAPREM.EXE"));
            continue;
        }
        EXPECT_EQ(RunFailure::Package, engine.m_runFailure);
        EXPECT_FALSE(Exists("C:/Forged"));
        EXPECT_FALSE(Exists("C:/WINDOWS/ZAPREM.EXE"));
    }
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
