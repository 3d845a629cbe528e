// zapack from the outside: manifests in a scratch directory, the zapack
// program run on them, and the packages read back with the installer's record
// loader, with zlib and with `zapack list`.
#include <gtest/gtest.h>
#include <zlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/TextCodec.h"
#include "package/CheckBlock.h"
#include "package/Constants.h"
#include "package/FieldReader.h"
#include "package/PackageCheck.h"
#include "package/PackageLayout.h"
#include "package/ProjectRecord.h"
#include "tests/common/FileBytes.h"
#include "tests/common/ScratchDir.h"
#include "tools/zapack/Builder.h"
#include "tools/zapack/CheckBlockWriter.h"
#include "tools/zapack/PackageWriter.h"
#include "tools/zapack/PieceCompressor.h"
#include "tools/zapack/SolidCompressor.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    return testfile::FileBytes(path.string(), "");
}

// Into a directory made for it when missing.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    testfile::WriteFileBytes(path.string(), bytes);
}

// Precondition: at + 4 must not pass the end of bytes, since the value is read through a raw
// pointer. The least significant byte comes first, so 15 00 00 00 gives 0x15, or 21, the trailer
// of an installer built on the 21-byte stub.exe.
uint32_t U32(const std::string& bytes, size_t at)
{
    return LoadLittleEndian32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

// Where the bodies of a package begin: the record loader leaves its stream
// there. 0 when the record does not load.
size_t FirstBody(const fs::path& package)
{
    CProjectRecord record;
    record.m_stream.Attach(fopen(package.c_str(), "rb"));
    // A failed load shows as 0, which no real body offset can be, because the record comes first
    // in a package. ThreadsTest::Bodies leans on this: its loop does not start when it gets 0.
    if (record.LoadProject() != 1)
        return 0;
    return static_cast<size_t>(ftell(record.m_stream.File()));
}

// The check block at `at`, from the package's start `start` on: its length
// and the CRC-32 (zlib's, the standard one) of the package before it.
uint32_t ExpectCheckBlock(const std::string& bytes, size_t start, size_t at)
{
    // Offsets from the block's start: 0 the magic, 8 the length, 12 the CRC-32, 16 the number of
    // bytes covered, 20 a zero word, 24 zero padding, then the length again and the text ONDX in
    // the last eight bytes. A block of 32 bytes has no padding; one of 37 has five zero bytes at
    // 24 and its second length at 29.
    EXPECT_LE(at + kCheckBlockMin, bytes.size());
    // gtest's ASSERT macros return nothing and so do not compile in a function with a result. The
    // condition is repeated by hand to leave before the reads below run past the string.
    if (at + kCheckBlockMin > bytes.size())
        return 0;
    EXPECT_EQ(std::string(kCheckMagic, 8), bytes.substr(at, 8));
    const uint32_t length = U32(bytes, at + 8);
    EXPECT_GE(length, kCheckBlockMin);
    EXPECT_LE(length, kCheckBlockMax);
    // The sum begins at the package's first byte, not the file's. In an installer start is the
    // stub's size, so the stub is neither summed here nor counted in the covered length at offset
    // 16.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + start), static_cast<uInt>(at - start));
    EXPECT_EQ(crc, U32(bytes, at + 12));
    EXPECT_EQ(at - start, U32(bytes, at + 16));
    EXPECT_EQ(0u, U32(bytes, at + 20));
    EXPECT_EQ(std::string(length - 32, '\0'), bytes.substr(at + 24, length - 32));
    // The second copy of the length sits at a fixed distance from the end, so the block's start
    // can be worked out from the package's tail whatever the padding is.
    EXPECT_EQ(length, U32(bytes, at + length - 8));
    EXPECT_EQ("ONDX", bytes.substr(at + length - 4, 4));
    // Callers add this length to the block's offset and compare the sum with the file size, which
    // shows that nothing follows the block.
    return length;
}

// The extension record zapack writes behind the last body: its header, the
// total-size field and the scope field.
const size_t kZapackExtensionSize = kExtensionHeaderSize + kExtensionFieldHeaderSize + kExtensionTotalSizeLength +
                                    kExtensionFieldHeaderSize + kExtensionScopeLength;

// The extension record at `at`, holding the file bodies' total size; its length.
size_t ExpectExtension(const std::string& bytes, size_t at, uint64_t totalSize)
{
    // The record is 41 bytes long: a header of 16, a field header of 8 at offset 16 with its
    // 8-byte value at 24, and a field header of 8 at 32 with its single byte at 40. Use this
    // helper for packages with just these two fields; row flags or a text encoding add fields and
    // make the record longer.
    EXPECT_LE(at + kZapackExtensionSize, bytes.size());
    if (at + kZapackExtensionSize > bytes.size())
        return 0;
    EXPECT_EQ(std::string(kExtensionMagic, 8), bytes.substr(at, 8));
    EXPECT_EQ(kZapackExtensionSize, U32(bytes, at + 8));
    // Kind and flags share this word, the kind in its lower half, so one comparison with the bare
    // kind also shows that no flag bit is set.
    EXPECT_EQ(static_cast<uint32_t>(kExtensionTotalSize), U32(bytes, at + 16));   // kind 1, no flags
    EXPECT_EQ(kExtensionTotalSizeLength, U32(bytes, at + 20));
    // The 64-bit size is stored as two words, the lower one first. The cast must come before the
    // shift, because a 32-bit value cannot be shifted by 32 places.
    EXPECT_EQ(totalSize, U32(bytes, at + 24) | static_cast<uint64_t>(U32(bytes, at + 28)) << 32);
    EXPECT_EQ(static_cast<uint32_t>(kExtensionScope), U32(bytes, at + 32));       // kind 2, no flags
    EXPECT_EQ(kExtensionScopeLength, U32(bytes, at + 36));
    EXPECT_EQ(static_cast<char>(kScopeMachine), bytes[at + 40]);                   // the default
    return U32(bytes, at + 8);
}

// What one run of the program leaves behind. The status is the exit code, or -1 when the process
// did not exit by itself, so a crash cannot pass for one of the codes 0, 1 and 2 that the tests
// expect.
struct Result
{
    int status;
    std::string out, err;
};

// Inflates one complete zlib stream and insists that the stream fills the given bytes exactly. A
// body cut out with a wrong length therefore fails here and not just in the comparison of its
// contents.
std::string Inflate(const std::string& stream)
{
    z_stream z{};
    EXPECT_EQ(Z_OK, inflateInit(&z));
    std::string out;
    std::vector<char> buffer(1 << 16);
    // All input is offered once, and the loop then renews only the output space. The cast is
    // needed because zlib declares next_in without const, though inflate does not write to the
    // input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        // Z_OK means that more may come. The 300004 bytes of app.exe need five rounds of 65536. A
        // stream cut short ends in Z_BUF_ERROR once no progress is possible, which leaves the loop
        // and fails the Z_STREAM_END check below.
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (rc == Z_OK);
    EXPECT_EQ(Z_STREAM_END, rc);
    EXPECT_EQ(0u, z.avail_in);
    inflateEnd(&z);
    return out;
}

// Gives each test a scratch directory of its own and runs the program inside it, so manifests and
// command lines can use bare file names. Tests write inputs with WriteFile, call Zapack, and then
// look at the exit status, the captured texts and the files in m_dir.
class ZapackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest pass over the test body, so no test runs with an
        // empty m_dir.
        ASSERT_TRUE(m_scratch.Make("zapack-test"));
        m_dir = m_scratch.Path();
    }
    void TearDown() override { m_scratch.Remove(); }

    // Runs zapack with the arguments (in m_dir) and the environment settings given.
    Result Zapack(const std::string& arguments, const std::string& environment = "SOURCE_DATE_EPOCH=1700000000")
    {
        // The shell splits the arguments, so they are pasted in without quotes, while the two
        // paths are quoted. env applies the settings to this one process and runs the program as
        // it is when the text is empty. A caller's own environment replaces the default, so a test
        // that needs the fixed SOURCE_DATE_EPOCH as well has to repeat it.
        std::string command = "cd '" + m_dir.string() + "' && env " + environment + " '" ZAPACK_PATH "' " +
                              arguments + " >out.txt 2>err.txt";
        int status = system(command.c_str());
        // system returns a wait status, not an exit code; the macros take the code out of it. Both
        // captured files lie in m_dir, because the shell changes directory before it runs the
        // command with its redirections.
        Result run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(m_dir / "out.txt"), ReadFile(m_dir / "err.txt")};
        // The captured texts are removed at once, so that Listing shows just what the test and the
        // program made. BadInputIsRefusedWithoutOutput compares that list with its inputs.
        fs::remove(m_dir / "out.txt");
        fs::remove(m_dir / "err.txt");
        return run;
    }

    // Files other than the inputs written so far.
    std::vector<std::string> Listing()
    {
        // Collects the name of each entry directly in m_dir, inputs and directories included,
        // without going into the directories. The names are sorted because a directory iterator
        // promises no order, and callers compare the result with a sorted list.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testscratch::ScratchDir m_scratch;
    fs::path m_dir;     // m_scratch's
};

// A manifest that uses every ordinary key.
const char kFullManifest[] = R"(product = "MyApp"
version = "1.0"
company = "Acme Caf\u00e9"
copyright = "\u00a9 2024 Acme"
destination = '%PROGRAM%\MyApp'
readme = "texts/README.txt"
licence = "texts/LICENSE.txt"
password = "secret"
uninstaller = "zaprem.exe"
run_early = "early"
run_late = '%MAINDIR%\APP.EXE /first'
compression = 6

[[file]]
source = "bin/app.exe"
target = '%MAINDIR%\APP.EXE'
mode = "if-newer"

[[folder]]
target = '%MAINDIR%\DATA'

[[file]]
source = "docs/**"
target = '%MAINDIR%\docs'
mode = "backup"

[[file]]
source = "bin/*.dll"
target = '%SYSTEM%'
mode = "unless-older"

[[menu_folder]]
id = "<MYAPP>"
title = "MyApp"

[[shortcut]]
parent = "<myapp>"
title = "MyApp"
path = '%MAINDIR%\APP.EXE'
arguments = "/run"
working_dir = '%MAINDIR%'

[[shortcut]]
parent = "<MYAPP>"
title = "Read me"
path = '%WINDOWS%\NOTEPAD.EXE'
arguments = '%MAINDIR%\docs\readme.txt'
)";

// Lays out the input tree that kFullManifest refers to, plus a stub. Tests that change a file or
// rewrite m.toml do it after this SetUp, in their own scratch directory.
class RoundTripTest : public ZapackTest
{
protected:
    void SetUp() override
    {
        // The base class must go first: it makes the scratch directory and sets m_dir, which each
        // write below uses.
        ZapackTest::SetUp();
        WriteFile(m_dir / "m.toml", kFullManifest);
        // A UTF-8 readme with LF ends; the licence already has CR LF.
        WriteFile(m_dir / "texts/README.txt", "Hello\nCaf\xC3\xA9 \xE2\x82\xAC\n\nend");
        WriteFile(m_dir / "texts/LICENSE.txt", "Terms\r\nagreed\r\n");
        // The program is 300004 bytes: 300000 letters and "tail". The loop replaces each third
        // byte up to offset 209997, leaving a long plain run behind it, so the body is neither
        // trivial to compress nor noise. ListPrintsTheRecordAndChecksEveryBody looks for the
        // number 300004.
        m_app = std::string(300000, 'a') + "tail";
        for (int i = 0; i < 70000; ++i)
            m_app[i * 3] = static_cast<char>(i * 7);
        WriteFile(m_dir / "bin/app.exe", m_app);
        WriteFile(m_dir / "bin/b.dll", "bee");
        WriteFile(m_dir / "bin/a.dll", "ay");
        WriteFile(m_dir / "bin/notes.txt", "not a dll");
        WriteFile(m_dir / "docs/readme.txt", "docs");
        WriteFile(m_dir / "docs/sub/deep.txt", "deep");
        // The capital letter checks the sort order of a tree: Z.txt comes before readme.txt, as
        // upper case sorts first when bytes are compared.
        WriteFile(m_dir / "docs/Z.txt", "zed");
        WriteFile(m_dir / "zaprem.exe", "MZ uninstaller");
        // This text is 21 bytes long, and InstallerTrailerPointsAtThePackage expects the listing
        // to say "package at byte 21". A change of its length has to be carried over there.
        WriteFile(m_dir / "stub.exe", "MZ stub program bytes");
    }

    std::string m_app;
};

// Builds the full manifest once and walks the package from the first byte to the last: the record
// through the installer's loader, then each body by hand, then the extension record and the check
// block. The offset kept in `at` must land exactly on the file's end.
TEST_F(RoundTripTest, EveryFieldRowObjectAndBody)
{
    Result run = Zapack("build m.toml -o out.1");
    ASSERT_EQ(0, run.status) << run.err;
    const std::string package = ReadFile(m_dir / "out.1");

    CProjectRecord record;
    // This has to be set before LoadProject, which puts it in place of %PROGRAM% while reading the
    // destination. Hence m_destDir is expected as C:\Program Files\MyApp and not as the manifest
    // has it.
    record.m_programFilesDir = "C:\\Program Files";
    record.m_stream.Attach(fopen((m_dir / "out.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    EXPECT_STREQ("MyApp", record.m_product);
    EXPECT_STREQ("1.0", record.m_version);
    // The manifest is UTF-8, but all its texts fit Windows-1252, so the package holds them in that
    // code page: the accented letter is the single byte E9.
    // TextsWindows1252CannotHoldAreStoredAsUtf8 covers the other choice.
    EXPECT_STREQ("Acme Caf\xE9", record.m_company);
    EXPECT_STREQ("\xA9 2024 Acme", record.m_copyright);
    EXPECT_STREQ("C:\\Program Files\\MyApp", record.m_destDir);
    EXPECT_EQ(1, record.m_showReadme);
    EXPECT_EQ(1, record.m_showLicense);
    EXPECT_EQ(1, record.m_installUninstaller);
    EXPECT_EQ(1, record.m_askPassword);
    // The password is compared through its check value: the same StringCrc32 with the start value
    // kPasswordCheckStart must give what the record holds.
    EXPECT_EQ(StringCrc32("secret", kPasswordCheckStart), record.m_passwordCheck);
    EXPECT_STREQ("early", record.m_runEntryEarly);
    EXPECT_STREQ("%MAINDIR%\\APP.EXE /first", record.m_runEntryLate);

    // Rows in manifest order; a tree and a pattern give one sorted row per file.
    // Folder rows come in front of the first file of each directory below
    // the destination.
    const std::vector<std::string> rows = {
        "01%MAINDIR%\\APP.EXE", "1 %MAINDIR%\\DATA", "1 %MAINDIR%\\docs", "03%MAINDIR%\\docs\\Z.txt",
        "03%MAINDIR%\\docs\\readme.txt", "1 %MAINDIR%\\docs\\sub", "03%MAINDIR%\\docs\\sub\\deep.txt",
        "02%SYSTEM%\\a.dll", "02%SYSTEM%\\b.dll",
    };
    // A row is a kind character, a mode character and the target. Kind 0 is a file and 1 a folder,
    // which has a blank for its mode; the modes are 0 for none given, 1 if-newer, 2 unless-older
    // and 3 backup. Of the nine rows six are files. The size is asserted so that the loop cannot
    // index past the array.
    ASSERT_EQ(static_cast<int>(rows.size()), record.m_files.GetSize());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_STREQ(rows[i].c_str(), record.m_files[static_cast<int>(i)]) << i;
    // Folder rows have no body, so the six sources stand in the order of the file rows alone. The
    // body loop below takes them one after another and would lose its place if a folder row
    // carried a body.
    const std::vector<std::string> sources = {"bin/app.exe", "docs/Z.txt", "docs/readme.txt", "docs/sub/deep.txt",
                                              "bin/a.dll", "bin/b.dll"};

    // The objects sit in parallel arrays, one index per object, and a column's meaning depends on
    // the class. For a folder m_objectIds holds OBJECTID= and the id; for a program it holds the
    // arguments, here /run.
    ASSERT_EQ(3, record.m_objectClasses.GetSize());
    EXPECT_STREQ("WPFolder", record.m_objectClasses[0]);
    EXPECT_STREQ("OBJECTID=<MYAPP>", record.m_objectIds[0]);
    EXPECT_STREQ("MyApp", record.m_objectTitles[0]);
    EXPECT_STREQ("WPProgram", record.m_objectClasses[1]);
    // The manifest writes the parent as <myapp> while the folder's id is <MYAPP>: parents are
    // matched without regard to case. What the shortcut carries is the folder's title, not its id.
    EXPECT_STREQ("MyApp", record.m_objectLocations[1]);
    EXPECT_STREQ("%MAINDIR%\\APP.EXE", record.m_objectPaths[1]);
    EXPECT_STREQ("/run", record.m_objectIds[1]);
    EXPECT_STREQ("%MAINDIR%", record.m_objectWorkDirs[1]);
    EXPECT_STREQ("Read me", record.m_objectTitles[2]);
    EXPECT_STREQ("MyApp", record.m_objectLocations[2]);
    EXPECT_STREQ("%MAINDIR%\\docs\\readme.txt", record.m_objectIds[2]);
    EXPECT_STREQ("", record.m_objectWorkDirs[2]);

    // Bodies, in order, right behind the record.
    size_t at = static_cast<size_t>(ftell(record.m_stream.File()));
    // Checks a body that is stored uncompressed: a length word, then that many bytes. It moves
    // `at` past the body, so the calls have to follow the package's order: readme, licence, the
    // files, then the uninstaller.
    auto stored = [&](const std::string& expected, const char* what) {
        uint32_t n = U32(package, at);
        EXPECT_EQ(expected, package.substr(at + 4, n)) << what;
        at += 4 + n;
    };
    // Text bodies are converted on the way in: a lone LF becomes CR LF, the accented letter E9 and
    // the euro sign 80. The missing line end after "end" is not added, and the licence's CR LF
    // pairs below are not doubled.
    stored("Hello\r\nCaf\xE9 \x80\r\n\r\nend", "readme");
    stored("Terms\r\nagreed\r\n", "licence");
    uint16_t date, time;
    // The default SOURCE_DATE_EPOCH of 1700000000 is 2023-11-14 22:13:20 UTC, and it stamps all
    // files alike whatever their own times are.
    zapack::DosStamp(2023, 11, 14, 22, 13, 20, &date, &time);
    for (const std::string& source : sources) {
        // A file body has eight bytes in front: the length of the compressed stream and a stamp
        // with the date in its lower half and the time in its upper. The length leaves those eight
        // bytes out, hence the step of 8 + n.
        uint32_t n = U32(package, at);
        EXPECT_EQ(date, U32(package, at + 4) & 0xFFFF) << source;
        EXPECT_EQ(time, U32(package, at + 4) >> 16) << source;
        EXPECT_EQ(ReadFile(m_dir / source), Inflate(package.substr(at + 8, n))) << source;
        at += 8 + n;
    }
    stored("MZ uninstaller", "uninstaller");
    // Then the extension record and the check block, which ends the package.
    uint64_t total = 0;
    // The total counts the file rows' contents before compression, without readme, licence or
    // uninstaller. Here it is 300004 + 3 + 4 + 4 + 2 + 3 = 300020 bytes.
    for (const std::string& source : sources)
        total += ReadFile(m_dir / source).size();
    at += ExpectExtension(package, at, total);
    EXPECT_EQ(package.size(), at + ExpectCheckBlock(package, 0, at));
}

TEST_F(RoundTripTest, ListPrintsTheRecordAndChecksEveryBody)
{
    // Checks the listing by pieces of its output and not as a whole, so columns and numbers that
    // may vary, such as offsets and check values, stay out of it. Pieces with a line break in them
    // also fix which lines follow each other.
    ASSERT_EQ(0, Zapack("build m.toml -o out.1").status);
    Result run = Zapack("list out.1");
    ASSERT_EQ(0, run.status) << run.err;
    for (const char* line : {"product        \"MyApp\"", "company        \"Acme Caf\xC3\xA9\"",
                             "destination    \"%PROGRAM%\\MyApp\"", "files          9",
                             "  1     folder                 \"%MAINDIR%\\DATA\"",
                             "  0     file     if-newer      \"%MAINDIR%\\APP.EXE\"",
                             "objects        3", "password       1, check value 0x", "(matches)",
                             "2023-11-14 22:13:20, 300004 bytes inflated, Adler-32 good", "uninstaller                    stored      14 bytes",
                             "extension      @", ", 41 bytes\n  total size   ", " bytes of files (matches the bodies)",
                             "\n  scope        machine\n",
                             "check block    @", ", 32 bytes: CRC-32 0x", "(matches)\nend", "package sound"})
        EXPECT_NE(std::string::npos, run.out.find(line)) << line << "\n" << run.out;

    // A field of a kind this zapack does not know is listed and passed over,
    // unless it is marked required, which the installer refuses.
    const std::string package = ReadFile(m_dir / "out.1");
    // The extension record is found by counting back from the end: 32 bytes of check block and 41
    // of record. This holds for a bare package, whose check block has no padding.
    const size_t extensionAt = package.size() - kCheckBlockMin - kZapackExtensionSize;
    // The flag word doubles as the expected exit status: with 0 the unknown field is passed over
    // and list exits with 0, with 1 it is required and list exits with 1.
    for (uint16_t flags : {0, 1}) {
        std::string later = package.substr(0, extensionAt);
        // The old record's fields are kept without its header, one field of the unknown kind 40 is
        // added, and ExtensionRecordBytes puts a fresh header around them, as the stated length
        // has grown.
        later += zapack::ExtensionRecordBytes(package.substr(extensionAt + kExtensionHeaderSize,
                                                             kZapackExtensionSize - kExtensionHeaderSize) +
                                              zapack::ExtensionFieldBytes(40, flags, "codec"));
        // The bytes in front of the check block have changed, so it is made anew. With the old one
        // the listing would complain about the CRC-32 whatever the flags say.
        later += zapack::CheckBlockBytes(zapack::BytesCheckCrc(later.data(), later.size()), later.size());
        WriteFile(m_dir / "later.1", later);
        run = Zapack("list later.1");
        EXPECT_EQ(flags, run.status) << run.err;
        if (!flags)
            EXPECT_NE(std::string::npos, run.out.find("  field 40     5 bytes, flags 0x0000, not known here")) << run.out;
        else
            EXPECT_NE(std::string::npos, run.err.find("damaged at byte offset " + std::to_string(extensionAt + kZapackExtensionSize) +
                                                      ": the extension record's field")) << run.err;
    }
}

// An installer is the stub, the package and a four-byte trailer holding the package's offset. The
// test builds the same manifest bare and with a stub, and checks that the two packages differ in
// nothing but the check block's padding.
TEST_F(RoundTripTest, InstallerTrailerPointsAtThePackage)
{
    ASSERT_EQ(0, Zapack("build m.toml -o bare.1").status);
    Result run = Zapack("build m.toml --stub stub.exe -o setup.exe");
    ASSERT_EQ(0, run.status) << run.err;
    const std::string stub = ReadFile(m_dir / "stub.exe");
    const std::string exe = ReadFile(m_dir / "setup.exe");
    const std::string bare = ReadFile(m_dir / "bare.1");
    // The same package, its check block padded so that the installer's
    // length is a multiple of 8 (a signature then follows it directly).
    const size_t blockAt = bare.size() - kCheckBlockMin;
    // The inner remainder says how far the unpadded installer is past a multiple of 8. A remainder
    // of 3 needs 5 bytes; for a remainder of 0 the outer % 8 turns 8 into 0, so no needless
    // padding is expected.
    const size_t padding = (8 - (stub.size() + bare.size() + 4) % 8) % 8;
    ASSERT_EQ(stub.size() + bare.size() + padding + 4, exe.size());
    EXPECT_EQ(0u, exe.size() % 8);
    EXPECT_EQ(stub, exe.substr(0, stub.size()));
    EXPECT_EQ(bare.substr(0, blockAt), exe.substr(stub.size(), blockAt));
    // The check block covers the package alone, so the CRC starts behind the stub and the padding
    // counts as part of the block's own length.
    EXPECT_EQ(kCheckBlockMin + padding, ExpectCheckBlock(exe, stub.size(), stub.size() + blockAt));
    EXPECT_EQ(stub.size(), U32(exe, exe.size() - 4));

    CProjectRecord record;
    // The installer is opened by its bare name from inside m_dir. The working directory belongs to
    // the whole test process, so the old one is noted and put back for the tests that follow.
    fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    ASSERT_EQ(1, record.m_stream.Open("setup.exe"));
    // The record must load although the file begins with the stub, not with the record.
    EXPECT_EQ(1, record.LoadProject());
    fs::current_path(previous);
    EXPECT_STREQ("MyApp", record.m_product);

    run = Zapack("list setup.exe");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("installer, package at byte 21")) << run.out;

    // A name ending in .exe takes the default stub, which ZAPACK_STUB names.
    run = Zapack("build m.toml -o OTHER.EXE", "SOURCE_DATE_EPOCH=1700000000 ZAPACK_STUB=stub.exe");
    // The result must equal setup.exe byte for byte, so SOURCE_DATE_EPOCH is repeated in that
    // call's environment. The upper-case ending shows that .EXE counts as .exe.
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(exe, ReadFile(m_dir / "OTHER.EXE"));
}

// Goes through the four sources of the uninstaller: the option, which beats the file named in the
// manifest; the value true and a missing key, which both take the file ZAPACK_ZAPREM names; and
// false, which packs none. The manifest text is edited step by step, so the order of the blocks
// matters.
TEST_F(RoundTripTest, UninstallerComesFromTheManifestOrTheCommandLine)
{
    WriteFile(m_dir / "other.exe", "MZ other uninstaller");
    WriteFile(m_dir / "default.exe", "MZ default uninstaller");
    // The uninstaller is the last body.
    auto body = [&](const char* name, const std::string& expected) {
        const std::string package = ReadFile(m_dir / name);
        CProjectRecord record;
        record.m_stream.Attach(fopen((m_dir / name).c_str(), "rb"));
        ASSERT_EQ(1, record.LoadProject());
        ASSERT_EQ(1, record.m_installUninstaller);
        // Found by counting back from the end: check block 32, extension record 41, the body and
        // its length word. For the 20 bytes of "MZ other uninstaller" that is 97 bytes before the
        // end. The check on the length word catches a body of another size.
        const size_t at = package.size() - kCheckBlockMin - kZapackExtensionSize - expected.size() - 4;
        EXPECT_EQ(expected.size(), U32(package, at)) << name;
        EXPECT_EQ(expected, package.substr(at + 4, expected.size())) << name;
    };
    ASSERT_EQ(0, Zapack("build m.toml -o a.1 --uninstaller other.exe").status);
    body("a.1", "MZ other uninstaller");

    std::string manifest = kFullManifest;
    const std::string named = "uninstaller = \"zaprem.exe\"";
    // The replacements search for exact text, so this line and the later ones depend on the
    // spelling in kFullManifest and on each other's results.
    manifest.replace(manifest.find(named), named.size(), "uninstaller = true");
    WriteFile(m_dir / "m.toml", manifest);
    Result run = Zapack("build m.toml -o b.1", "SOURCE_DATE_EPOCH=1 ZAPACK_ZAPREM=default.exe");
    ASSERT_EQ(0, run.status) << run.err;
    body("b.1", "MZ default uninstaller");

    // Without the key: the default uninstaller, as with true.
    manifest.replace(manifest.find("uninstaller = true"), 18, "");
    WriteFile(m_dir / "m.toml", manifest);
    run = Zapack("build m.toml -o d.1", "SOURCE_DATE_EPOCH=1 ZAPACK_ZAPREM=default.exe");
    ASSERT_EQ(0, run.status) << run.err;
    body("d.1", "MZ default uninstaller");

    // The key goes in front of run_early, among the top-level keys. At the end of the text it
    // would belong to the last [[shortcut]] table, as TOML assigns a key to the table header above
    // it.
    manifest.replace(manifest.find("run_early"), 0, "uninstaller = false\n");
    WriteFile(m_dir / "m.toml", manifest);
    ASSERT_EQ(0, Zapack("build m.toml -o c.1").status);
    CProjectRecord record;
    record.m_stream.Attach(fopen((m_dir / "c.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    EXPECT_EQ(0, record.m_installUninstaller);
    EXPECT_EQ(0, Zapack("list c.1").status);
}

// The first pair runs with a fixed SOURCE_DATE_EPOCH, the second without it in the zone UTC. The
// inputs are not written again between two builds, so their times are equal and so must be the
// stamps.
TEST_F(RoundTripTest, SameInputsGiveTheSameBytes)
{
    ASSERT_EQ(0, Zapack("build m.toml -o a.1").status);
    ASSERT_EQ(0, Zapack("build m.toml -o b.1").status);
    EXPECT_EQ(ReadFile(m_dir / "a.1"), ReadFile(m_dir / "b.1"));
    // Without SOURCE_DATE_EPOCH the stamps follow the files' times, as local time.
    ASSERT_EQ(0, Zapack("build m.toml -o c.1", "TZ=UTC").status);
    ASSERT_EQ(0, Zapack("build m.toml -o d.1", "TZ=UTC").status);
    EXPECT_EQ(ReadFile(m_dir / "c.1"), ReadFile(m_dir / "d.1"));
}

// Gives one file a known modification time, packs it in the same zone and reads the stamp back
// from the first body.
TEST_F(RoundTripTest, StampIsTheLocalLastWriteTime)
{
    // 2021-06-15 10:20:31 in a zone three hours east of UTC (no zone files needed);
    // seconds count in pairs.
    WriteFile(m_dir / "one.toml", "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = false\n[[file]]\nsource = \"bin/a.dll\"\ntarget = '%MAINDIR%\\X'\n");
    // In a POSIX zone text the sign says what to add to local time to reach UTC, so XYZ-3 lies
    // three hours ahead. tzset makes the C library take the changed variable up.
    setenv("TZ", "XYZ-3", 1);
    tzset();
    struct tm tm{};
    // Years count from 1900 and months from 0, so 121 and 5 mean June 2021. With tm_isdst at -1
    // mktime itself decides about summer time.
    tm.tm_year = 121; tm.tm_mon = 5; tm.tm_mday = 15; tm.tm_hour = 10; tm.tm_min = 20; tm.tm_sec = 31;
    tm.tm_isdst = -1;
    time_t when = mktime(&tm);
    // The zone was needed for mktime alone; 10:20:31 there is 07:20:31 UTC. zapack gets the zone
    // through its own environment below, and no SOURCE_DATE_EPOCH, which would take the place of
    // the file's time.
    unsetenv("TZ");
    tzset();
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(0, utimes((m_dir / "bin/a.dll").c_str(), times));

    ASSERT_EQ(0, Zapack("build one.toml -o one.1", "TZ=XYZ-3").status);
    const std::string package = ReadFile(m_dir / "one.1");
    uint16_t date, time;
    // A DOS time counts seconds in steps of two, so the file's 31 seconds are expected as 30.
    zapack::DosStamp(2021, 6, 15, 10, 20, 30, &date, &time);
    // The only body is the last 8 + n bytes.
    CProjectRecord record;
    record.m_stream.Attach(fopen((m_dir / "one.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    size_t at = static_cast<size_t>(ftell(record.m_stream.File()));
    EXPECT_EQ(date, U32(package, at + 4) & 0xFFFF);
    EXPECT_EQ(time, U32(package, at + 4) >> 16);
}

}  // namespace

namespace {

// Bad manifests: one message naming the manifest, the line and the key, exit
// status 1, and no output (not even a temporary file).
TEST_F(ZapackTest, BadInputIsRefusedWithoutOutput)
{
    // These inputs exist for all cases. Each case then writes its own m.toml over the last one, so
    // whatever the cases leave in the directory would show up in the next comparison.
    WriteFile(m_dir / "app.exe", "program");
    WriteFile(m_dir / "dir/x.txt", "x");
    WriteFile(m_dir / "text.txt", "not a program");
    const std::string head = "product = \"P\"\ndestination = 'C:\\D'\n";
    const std::string file = "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\T'\n";
    auto backup = [](const std::string& target) {
        return "[[file]]\nsource = \"app.exe\"\ntarget = '" + target + "'\nmode = \"backup\"\n";
    };
    // The default uninstaller is there unless a case says otherwise.
    const std::string present = "ZAPACK_ZAPREM=app.exe ZAPACK_STUB=absent.exe";
    // Used by the cases about a missing default uninstaller. Both settings name a stub that does
    // not exist, which makes -o x.exe without --stub fail. The signing cases use x.exe as well and
    // expect a signing message, so those options must be checked before the stub is read.
    const std::string absent = "ZAPACK_ZAPREM=/nonexistent/zaprem.exe ZAPACK_STUB=absent.exe";
    // An empty arguments member means -o out.1 and an empty environment means `present`. The texts
    // that are too long pass their limit by one byte. Limits follow the stored form: a string
    // holds 511 bytes, a row's kind and mode take two, leaving 509 for a target, and OBJECTID=
    // takes nine, leaving 502 for an id.
    struct Case { std::string manifest; std::string expected; std::string arguments = ""; std::string environment = ""; } cases[] = {
        {head + "[[file]]\nsource = \"missing.exe\"\ntarget = 'T'\n", "m.toml:4: file[0].source: cannot read missing.exe"},
        {head + "license = \"text.txt\"\n", "m.toml:3: license: unknown key (did you mean licence?)"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = 'T'\nmode = \"sometimes\"\n",
         "m.toml:6: file[0].mode: unknown mode \"sometimes\""},
        {head + file + "colour = 1\n", "m.toml:6: file[0].colour: unknown key"},
        {"destination = 'C:\\D'\n", "m.toml:1: product: missing"},
        {"product = \"" + std::string(128, 'p') + "\"\ndestination = 'C:\\D'\n", "m.toml:1: product: is 128 bytes long; the package holds at most 127"},
        {head + "company = \"" + std::string(512, 'c') + "\"\n", "m.toml:3: company: is 512 bytes long; the package holds at most 511"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '" + std::string(510, 't') + "'\n", "m.toml:5: file[0].target: is 510 bytes long; the package holds at most 509"},
        {head + "[[menu_folder]]\nid = \"" + std::string(503, 'i') + "\"\ntitle = \"T\"\n", "m.toml:4: menu_folder[0].id: is 503 bytes long; the package holds at most 502"},
        // Refused only where the manifest asks for Windows-1252; "auto" stores UTF-8.
        {head + "copyright = \"\u2713 done\"\npackage_encoding = \"windows-1252\"\n",
         "m.toml:3: copyright: contains U+2713, which Windows-1252 cannot represent"},
        {head + "package_encoding = \"utf-16\"\n", "m.toml:3: package_encoding: must be \"auto\", \"utf-8\" or \"windows-1252\""},
        {head + "package_encoding = \"utf-8\"\n[[menu_folder]]\nid = \"<\u0394\\u0001>\"\ntitle = \"T\"\n",
         "m.toml:5: menu_folder[0].id: contains the control character 0x01 at byte 3"},
        {head + "[[shortcut]]\nparent = \"<NONE>\"\ntitle = \"T\"\npath = 'X'\n", "m.toml:4: shortcut[0].parent: \"<NONE>\" names no earlier [[menu_folder]]"},
        {head + "[[shortcut]]\nparent = \"<LATER>\"\ntitle = \"T\"\npath = 'X'\n[[menu_folder]]\nid = \"<LATER>\"\ntitle = \"L\"\n",
         "m.toml:4: shortcut[0].parent: \"<LATER>\" names no earlier [[menu_folder]]"},
        {head + "[[shortcut]]\nparent = \"<M>\"\ntitle = \"T\"\npath = 'X'\narguments = 'OBJECTID=<m>'\n"
                "[[menu_folder]]\nid = \"<M>\"\ntitle = \"M\"\n[[shortcut]]\nparent = \"<M>\"\ntitle = \"U\"\npath = 'X'\n",
         "m.toml:4: shortcut[0].parent: \"<M>\" names no earlier"},
        {head + "[[file]]\nsource = \"dir\"\ntarget = 'T'\n", "m.toml:4: file[0].source: dir is a directory (write dir/** for the files below it)"},
        {head + "[[file]]\nsource = \"dir/*.exe\"\ntarget = 'T'\n", "m.toml:4: file[0].source: matches no file"},
        {head + "[[raw_object]]\nkind = 2\nstrings = [\"a\"]\n", "m.toml:3: raw_object[0].strings: an object of kind 2 carries 3 strings, not 1"},
        {head + file + "[raw]\nfile_count = 2\n", "m.toml:7: raw.file_count: must lie between -2147483648 and -1"},
        {head + file + "[raw]\nfile_count = -1\n", "m.toml:7: raw.file_count: a stored count of its own needs an empty list"},
        {head + "compression = 10\n", "m.toml:3: compression: must lie between 0 and 9"},
        {head + "compression = \"xz\"\n", "m.toml:3: compression: must be a zlib level 0 to 9 or \"lzma\""},
        {head + "lzma_block_mib = 4\n", "m.toml:3: lzma_block_mib: needs compression = \"lzma\""},
        {head + "compression = \"lzma\"\nlzma_block_mib = 0\n", "m.toml:4: lzma_block_mib: must lie between 1 and 1024"},
        {head + "lzma_lookback_mib = 4\n", "m.toml:3: lzma_lookback_mib: needs compression = \"lzma\""},
        {head + "compression = \"lzma\"\nlzma_lookback_mib = 65\n", "m.toml:4: lzma_lookback_mib: must lie between 0 and 64"},
        {head + "password = \"\"\n", "m.toml:3: password: must not be empty"},
        {head + "password = \"" + std::string(128, 'p') + "\"\n", "m.toml:3: password: is 128 bytes long; the package holds at most 127"},
        {head + "product = \"again\"\n", "m.toml:3: "},
        {head + "readme = \"missing.txt\"\n", "m.toml:3: readme: cannot read missing.txt"},
        {head + "uninstaller = true\n", "m.toml:3: uninstaller: the default uninstaller /nonexistent/zaprem.exe does not exist", "", absent},
        // Without the key the package carries the default uninstaller.
        {head, "m.toml: uninstaller: the default uninstaller /nonexistent/zaprem.exe does not exist (build the Win32 "
               "tree, set ZAPACK_ZAPREM or pass --uninstaller; uninstaller = false packs none)", "", absent},
        {head + "version = 1.0\n", "m.toml:3: version: must be a text"},
        {head + "[file]\nsource = \"app.exe\"\n", "m.toml:3: file: must be written as [[file]] tables"},
        // Texts that could never install.
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = \"%MAINDIR%\\notepad.exe\"\n",
         "m.toml:5: file[0].target: contains the control character 0x0A at byte 9 (in a \"...\" text a backslash starts an escape"},
        {head + "[[file]]\nsource = \"dir/**\"\ntarget = \"%MAINDIR%\\\\d\\u007F\"\n",
         "m.toml:5: file[0].target (for x.txt): contains the control character 0x7F at byte 11"},
        {head + "[[folder]]\ntarget = \"%MAINDIR%\\tdata\"\n", "m.toml:4: folder[0].target: contains the control character 0x09"},
        {head + "[[menu_folder]]\nid = \"<A\\u0001>\"\ntitle = \"T\"\n", "m.toml:4: menu_folder[0].id: contains the control character 0x01"},
        {head + "[[menu_folder]]\nid = \"<A>\"\ntitle = \"T\\r\"\n", "m.toml:5: menu_folder[0].title: contains the control character 0x0D"},
        {head + "[[menu_folder]]\nid = \"<A>\"\ntitle = \"T\"\n[[shortcut]]\nparent = \"<A>\"\ntitle = \"S\"\npath = 'X'\n"
                "working_dir = \"C:\\new\"\n", "m.toml:10: shortcut[0].working_dir: contains the control character 0x0A"},
        {head + "run_late = \"a\\nCopyFile C:\\\\boot.ini\"\n", "m.toml:3: run_late: contains the control character 0x0A"},
        {"product = \"P\"\ndestination = \"C:\\new\"\n", "m.toml:2: destination: contains the control character 0x0A"},
        {"product = \"P\"\ndestination = 'MyApp'\n", "m.toml:2: destination: \"MyApp\" is not an absolute directory; begin it with"},
        {"product = \"P\"\ndestination = 'C:My Apps'\n", "m.toml:2: destination: \"C:My Apps\" is not an absolute directory"},
        {"product = \"P\"\ndestination = '\\MyApp'\n", "m.toml:2: destination: \"\\MyApp\" is not an absolute directory"},
        {"product = \"P\"\ndestination = '%MAINDIR%\\X'\n",
         "m.toml:2: destination: \"%MAINDIR%\\X\" is not an absolute directory (%MAINDIR% stands for the empty text here)"},
        {"product = \"P\"\ndestination = '%JRE%\\X'\n", "m.toml:2: destination: \"%JRE%\\X\" is not an absolute directory"},
        // Rows that undo one another.
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = 'T\\X.TXT'\n[[file]]\nsource = \"dir/**\"\ntarget = 't'\n",
         "m.toml:8: file[1].target (for x.txt): \"t\\x.txt\" is installed already by file[0].target (line 5, \"T\\X.TXT\")"},
        {head + "[[file]]\nsource = \"dir/x.txt\"\ntarget = '%MAINDIR%\\Dir\\X.TXT'\n[[folder]]\ntarget = 'F'\n"
                "[[file]]\nsource = \"app.exe\"\ntarget = '%maindir%/dir\\\\x.txt'\n",
         "m.toml:10: file[1].target: \"%maindir%/dir\\\\x.txt\" is installed already by file[0].target (line 5, \"%MAINDIR%\\Dir\\X.TXT\")"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%OS%\\a.exe'\n[[file]]\nsource = \"app.exe\"\ntarget = '%WINDOWS%\\A.EXE'\n",
         "m.toml:8: file[1].target: \"%WINDOWS%\\A.EXE\" is installed already by file[0].target"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\foo.ini'\nmode = \"backup\"\n"
                "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\FOO.cfg'\nmode = \"backup\"\n",
         "m.toml:9: file[1].target: \"%MAINDIR%\\FOO.cfg\" would be kept as \"%MAINDIR%\\FOO.bak\", the backup name of "
         "file[0].target (line 5, \"%MAINDIR%\\foo.ini\") too"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\a.b.c'\nmode = \"backup\"\n"
                "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\A'\nmode = \"backup\"\n",
         "m.toml:9: file[1].target: \"%MAINDIR%\\A\" would be kept as \"%MAINDIR%\\A.bak\""},
        // The same name as Windows compares names: case over the whole code
        // page, trailing dots and spaces, separators.
        {head + backup("%MAINDIR%\\\u00E9.ini") + backup("%MAINDIR%\\\u00C9.ini"),
         "m.toml:9: file[1].target: \"%MAINDIR%\\\u00C9.ini\" is installed already by file[0].target (line 5, \"%MAINDIR%\\\u00E9.ini\")"},
        {head + backup("%MAINDIR%\\\u00FF\u0161\u0153\u017E.ini") + backup("%MAINDIR%\\\u0178\u0160\u0152\u017D.cfg"),
         "m.toml:9: file[1].target: \"%MAINDIR%\\\u0178\u0160\u0152\u017D.cfg\" would be kept as \"%MAINDIR%\\\u0178\u0160\u0152\u017D.bak\", "
         "the backup name of file[0].target (line 5, \"%MAINDIR%\\\u00FF\u0161\u0153\u017E.ini\") too"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\a.txt .'\n" + backup("%MAINDIR%//A.TXT"),
         "m.toml:8: file[1].target: \"%MAINDIR%//A.TXT\" is installed already by file[0].target (line 5, \"%MAINDIR%\\a.txt .\")"},
        {head + backup("%MAINDIR%\\c.ini") + "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\c.bak.'\n",
         "m.toml:9: file[1].target: \"%MAINDIR%\\c.bak.\" writes \"%MAINDIR%\\c.bak\", the backup name of file[0].target "
         "(line 5, \"%MAINDIR%\\c.ini\"), which keeps the file found there"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\Dir.\\\u00C7.BAK'\n" + backup("%MAINDIR%\\dir\\\u00E7.ini"),
         "m.toml:8: file[1].target: \"%MAINDIR%\\dir\\\u00E7.ini\" would be kept as \"%MAINDIR%\\dir\\\u00E7.bak\", which "
         "file[0].target (line 5, \"%MAINDIR%\\Dir.\\\u00C7.BAK\") writes"},
        {head + backup("%MAINDIR%\\OLD.BAK"),
         "m.toml:5: file[0].target: \"%MAINDIR%\\OLD.BAK\" is its own backup name"},
        // Paths that would depend on the current directory, and words that
        // look like macros but are none.
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = 'notes.txt'\n",
         "m.toml:5: file[0].target: \"notes.txt\" is not a full path, so it would depend on the directory the installer is "
         "started from; begin a target with %MAINDIR%, %PROGRAM%, %WINDOWS%, %OS%, %SYSTEM%, a drive (C:\\) or \\\\server\\share"},
        {head + "[[file]]\nsource = \"dir/**\"\ntarget = 'sub'\n", "m.toml:5: file[0].target (for x.txt): \"sub\\x.txt\" is not a full path"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '\\ROOTED.TXT'\n", "m.toml:5: file[0].target: \"\\ROOTED.TXT\" is not a full path"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = 'C:APP.EXE'\n", "m.toml:5: file[0].target: \"C:APP.EXE\" is not a full path"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%JRE%\\x'\n", "m.toml:5: file[0].target: \"%JRE%\\x\" is not a full path"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%APPDATA%\\a.exe'\n",
         "m.toml:5: file[0].target: \"%APPDATA%\\a.exe\": %APPDATA% is not a macro the installer knows"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%MAINDIR%\\%Temp%\\a.exe'\n",
         "m.toml:5: file[0].target: \"%MAINDIR%\\%Temp%\\a.exe\": %Temp% is not a macro"},
        {head + "[[folder]]\ntarget = 'DATA'\n", "m.toml:4: folder[0].target: \"DATA\" is not a full path"},
        {head + "[[menu_folder]]\nid = \"<A>\"\ntitle = \"T\"\n[[shortcut]]\nparent = \"<A>\"\ntitle = \"S\"\npath = 'APP.EXE'\n",
         "m.toml:9: shortcut[0].path: \"APP.EXE\" is not a full path, so it would depend on the directory the installer is "
         "started from; begin a shortcut's path with"},
        {head + "[[menu_folder]]\nid = \"<A>\"\ntitle = \"T\"\n[[shortcut]]\nparent = \"<A>\"\ntitle = \"S\"\npath = '%MAINDIR%\\A.EXE'\n"
                "working_dir = 'work'\n",
         "m.toml:10: shortcut[0].working_dir: \"work\" is not a full path, so it would depend on the directory the installer is "
         "started from; begin a working directory with"},
        {head + "[[menu_folder]]\nid = \"<A>\"\ntitle = \"T\"\n[[shortcut]]\nparent = \"<A>\"\ntitle = \"S\"\npath = '%USERPROFILE%\\A.EXE'\n",
         "m.toml:9: shortcut[0].path: \"%USERPROFILE%\\A.EXE\": %USERPROFILE% is not a macro"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%SYSTEM%\\x.dll'\nmode = \"backup\"\nshared = true\n",
         "m.toml:7: file[0].shared: a shared file cannot be kept in backup mode"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '%SYSTEM%\\x.dll'\nshared = 1\n",
         "m.toml:6: file[0].shared: must be true or false"},
        {head + file, "stub text.txt: not a Windows program (it does not begin with MZ)", "--stub text.txt"},
        {head + file, "stub absent.exe: cannot read", "-o x.exe"},
        // Signing: the option at fault and what to check, never a manifest line.
        {head + file, "--sign absent.p12: no such file (name the PKCS#12 file", "-o x.exe --sign absent.p12"},
        {head + file, "--sign-password-file absent.pass: cannot read", "-o x.exe --sign text.txt --sign-password-file absent.pass"},
        {head + file, "--sign-password-env ZAPACK_NO_SUCH_VARIABLE: the environment variable is not set",
         "-o x.exe --sign text.txt --sign-password-env ZAPACK_NO_SUCH_VARIABLE"},
    };
    // Listing must return exactly this after a refused build, so an output or a temporary file
    // left behind fails the case. m.toml is in the list because each case writes it before the
    // run.
    const std::vector<std::string> before = {"app.exe", "dir", "m.toml", "text.txt"};
    for (const Case& c : cases) {
        WriteFile(m_dir / "m.toml", c.manifest);
        std::string arguments = "build m.toml " + (c.arguments.empty() ? std::string("-o out.1") : c.arguments);
        Result run = Zapack(arguments, c.environment.empty() ? present : c.environment);
        EXPECT_EQ(1, run.status) << c.expected;
        // find giving 0 means that the text begins with the expected message, so the tables may
        // leave out its tail. The count of line ends below then shows that one message was
        // printed, not several.
        EXPECT_EQ(0u, run.err.find("zapack: " + c.expected)) << run.err;
        EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
        EXPECT_EQ(before, Listing()) << c.expected;
    }
}

// The directories below the destination that file rows need get folder rows
// of their own, in front of the first file that needs them, so that removal
// takes each directory away after its files.
TEST_F(ZapackTest, FolderRowsForTheDirectoriesFilesNeed)
{
    // The tree is two levels deep, and its deepest file sorts first: b/c/deep.txt comes before
    // b/mid.txt and top.txt. Three folder rows are therefore due before the first file row.
    WriteFile(m_dir / "a.txt", "a");
    WriteFile(m_dir / "tree/top.txt", "top");
    WriteFile(m_dir / "tree/b/c/deep.txt", "deep");
    WriteFile(m_dir / "tree/b/mid.txt", "mid");
    const std::string head = "product = \"P\"\ndestination = '%PROGRAM%\\P'\nuninstaller = false\n";
    auto file = [](const std::string& target, const std::string& source = "a.txt") {
        return "[[file]]\nsource = \"" + source + "\"\ntarget = '" + target + "'\n";
    };
    auto folder = [](const std::string& target) { return "[[folder]]\ntarget = '" + target + "'\n"; };
    // Each fragment is put behind head, which ends among the top-level keys; the case that turns
    // folder rows off can thus open with folder_rows = false. The rows have the stored form, "1 "
    // for a folder and "00" for a file without a mode.
    struct Case { std::string manifest; std::vector<std::string> rows; } cases[] = {
        // Files straight in the destination, or outside it: no rows added.
        {file("%MAINDIR%\\A.TXT") + file("%SYSTEM%\\sub\\B.DLL") + file("C:\\Other\\C.TXT"),
         {"00%MAINDIR%\\A.TXT", "00%SYSTEM%\\sub\\B.DLL", "00C:\\Other\\C.TXT"}},
        // A tree: parents first, each in front of the first file inside it.
        {file("%MAINDIR%\\X.TXT") + file("%MAINDIR%\\Doc", "tree/**"),
         {"00%MAINDIR%\\X.TXT", "1 %MAINDIR%\\Doc", "1 %MAINDIR%\\Doc\\b", "1 %MAINDIR%\\Doc\\b\\c",
          "00%MAINDIR%\\Doc\\b\\c\\deep.txt", "00%MAINDIR%\\Doc\\b\\mid.txt", "00%MAINDIR%\\Doc\\top.txt"}},
        // An earlier folder row names a directory in any case and with either
        // separator; one written after the files does not count.
        {folder("%maindir%\\DOC\\") + file("%MAINDIR%\\Doc/b\\x.txt") + file("%MAINDIR%\\E\\y.txt") + folder("%MAINDIR%\\E"),
         {"1 %maindir%\\DOC\\", "1 %MAINDIR%\\Doc/b", "00%MAINDIR%\\Doc/b\\x.txt", "1 %MAINDIR%\\E", "00%MAINDIR%\\E\\y.txt",
          "1 %MAINDIR%\\E"}},
        // A dot directory is a directory; a path that steps through ".." is
        // not the package's own; doubled separators count once.
        {file("%MAINDIR%\\.config\\a.ini") + file("%MAINDIR%\\..\\up\\a.txt") + file("%MAINDIR%\\.\\here\\a.txt") +
             file("%MAINDIR%\\\\two\\\\a.txt"),
         {"1 %MAINDIR%\\.config", "00%MAINDIR%\\.config\\a.ini", "00%MAINDIR%\\..\\up\\a.txt", "00%MAINDIR%\\.\\here\\a.txt",
          "1 %MAINDIR%\\\\two", "00%MAINDIR%\\\\two\\\\a.txt"}},
        // Raw rows are stored as written; a raw folder row still names its directory.
        {"[[raw_file]]\nkind = 0\ntarget = '%MAINDIR%\\R'\n[[raw_file]]\nkind = 1\ntarget = '%MAINDIR%\\Q\\q.txt'\nsource = \"a.txt\"\n" +
             file("%MAINDIR%\\R\\r.txt"),
         {"1 %MAINDIR%\\R", "00%MAINDIR%\\Q\\q.txt", "00%MAINDIR%\\R\\r.txt"}},
        // Turned off.
        {"folder_rows = false\n" + file("%MAINDIR%\\Doc", "tree/**"),
         {"00%MAINDIR%\\Doc\\b\\c\\deep.txt", "00%MAINDIR%\\Doc\\b\\mid.txt", "00%MAINDIR%\\Doc\\top.txt"}},
    };
    for (const Case& c : cases) {
        WriteFile(m_dir / "m.toml", head + c.manifest);
        Result run = Zapack("build m.toml -o out.1");
        ASSERT_EQ(0, run.status) << run.err;
        CProjectRecord record;
        record.m_stream.Attach(fopen((m_dir / "out.1").c_str(), "rb"));
        ASSERT_EQ(1, record.LoadProject()) << c.manifest;
        std::vector<std::string> rows;
        for (int i = 0; i < record.m_files.GetSize(); ++i)
            rows.push_back(static_cast<const char*>(record.m_files[i]));
        // Whole lists are compared, so a row too many, a missing one and a changed order all fail,
        // and the message shows both lists.
        EXPECT_EQ(c.rows, rows) << c.manifest;
        EXPECT_EQ(0, Zapack("list out.1").status) << c.manifest;
    }

    // With nothing to add, the key changes no byte.
    WriteFile(m_dir / "m.toml", head + file("%MAINDIR%\\A.TXT") + folder("%MAINDIR%\\D") + file("%MAINDIR%\\D\\B.TXT"));
    // The manifest already has a folder row for D in front of the file inside it, and A.TXT needs
    // none. The default and folder_rows = false must therefore give identical files.
    ASSERT_EQ(0, Zapack("build m.toml -o on.1").status);
    WriteFile(m_dir / "m.toml", "folder_rows = false\n" + head + file("%MAINDIR%\\A.TXT") + folder("%MAINDIR%\\D") +
                                    file("%MAINDIR%\\D\\B.TXT"));
    ASSERT_EQ(0, Zapack("build m.toml -o off.1").status);
    EXPECT_EQ(ReadFile(m_dir / "on.1"), ReadFile(m_dir / "off.1"));
}

// A target below the destination that climbs out of it through ".." is
// warned about, not refused; low-level rows keep relative paths and unknown
// macros as written, for packages that test the installer.
// `shared = true` marks rows in the extension record's row flags, one byte
// per file row (zapack's folder rows included), which the installer's stream
// reads back; without a shared row the package has no such field, byte for
// byte as before.
TEST_F(ZapackTest, SharedRowsAreFlaggedInTheExtensionRecord)
{
    // Three builds differ in the last line alone: no shared key, false and true. The key is
    // appended to the text, so it belongs to the last table, the one for common.dll.
    WriteFile(m_dir / "a.txt", "a");
    const std::string head = "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = false\n";
    const std::string rows = "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\sub\\own.txt'\n"
                             "[[file]]\nsource = \"a.txt\"\ntarget = '%SYSTEM%\\common.dll'\nmode = \"if-newer\"\n";
    WriteFile(m_dir / "plain.toml", head + rows);
    WriteFile(m_dir / "false.toml", head + rows + "shared = false\n");
    WriteFile(m_dir / "shared.toml", head + rows + "shared = true\n");
    for (const char* name : {"plain", "false", "shared"})
        ASSERT_EQ(0, Zapack(std::string("build ") + name + ".toml -o " + name + ".1").status) << name;
    EXPECT_EQ(ReadFile(m_dir / "plain.1"), ReadFile(m_dir / "false.1"));

    CProjectRecord record;
    record.m_stream.Attach(fopen((m_dir / "shared.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    ASSERT_EQ(3, record.m_files.GetSize());     // the folder row for sub, then the two files
    // Verification runs before the flags are read, an order kept in each test here that looks into
    // the extension record.
    ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
    const long at = ftell(record.m_stream.File());
    // The buffer is filled with 0xEE and is one longer than the three rows, so a byte the call
    // fails to set cannot pass for 0. The order is that of the rows: the folder row for sub,
    // own.txt, common.dll.
    unsigned char flags[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(1, record.m_stream.ReadRowFlags(flags, 4));
    EXPECT_EQ(0, flags[0]);
    EXPECT_EQ(0, flags[1]);
    EXPECT_EQ(kRowFlagShared, flags[2]);
    EXPECT_EQ(0, flags[3]) << "a row past the field has no flags";
    // Reading the flags goes to the end of the package and must put the stream back, because the
    // bodies are read from where LoadProject left it.
    EXPECT_EQ(at, ftell(record.m_stream.File()));
    Result run = Zapack("list shared.1");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("  row flags    3 rows (shared, configuration and kept files)")) << run.out;
}

// mode = "config" stores the backup mode (what an installer that knows no
// row flags does with it loses nothing) and kRowFlagConfig; uninstall =
// false kRowFlagKeepOnRemoval. A shared file cannot be a configuration file.
TEST_F(ZapackTest, ConfigAndKeptRowsAreFlaggedOverTheBackupMode)
{
    // All three targets lie straight in the destination, so no folder rows are added and a file's
    // place in the manifest is its index in the rows and in the flags.
    WriteFile(m_dir / "a.txt", "a");
    const std::string head = "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = false\n";
    WriteFile(m_dir / "conf.toml", head + "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\app.ini'\nmode = \"config\"\n"
                                          "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\data.db'\nuninstall = false\n"
                                          "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\both.ini'\nmode = \"config\"\n"
                                          "uninstall = false\n");
    ASSERT_EQ(0, Zapack("build conf.toml -o conf.1").status);
    CProjectRecord record;
    record.m_stream.Attach(fopen((m_dir / "conf.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    ASSERT_EQ(3, record.m_files.GetSize());
    // The mode character is 3, as for backup, and the difference from a plain backup row lies in
    // the flags alone. data.db has no mode and keeps 0; its uninstall = false shows up just as a
    // flag.
    EXPECT_STREQ("03%MAINDIR%\\app.ini", record.m_files[0]);
    EXPECT_STREQ("00%MAINDIR%\\data.db", record.m_files[1]);
    EXPECT_STREQ("03%MAINDIR%\\both.ini", record.m_files[2]);
    ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
    unsigned char flags[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_EQ(1, record.m_stream.ReadRowFlags(flags, 3));
    EXPECT_EQ(kRowFlagConfig, flags[0]);
    EXPECT_EQ(kRowFlagKeepOnRemoval, flags[1]);
    // The flags are bits of one byte, so a configuration file that stays on removal carries both.
    EXPECT_EQ(kRowFlagConfig | kRowFlagKeepOnRemoval, flags[2]);

    // Both keys are valid by themselves; it is their combination in one table that must be
    // refused.
    WriteFile(m_dir / "bad.toml", head + "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\x.ini'\nmode = \"config\"\nshared = true\n");
    Result bad = Zapack("build bad.toml -o bad.1");
    EXPECT_NE(0, bad.status);
    EXPECT_NE(std::string::npos, bad.err.find("a shared file cannot be kept in config mode")) << bad.err;
}

// `scope` is the extension record's scope byte, machine unless the manifest
// says otherwise; the installer's stream reads it back and `list` names it.
// A package a user installs may not write where only an administrator can.
TEST_F(ZapackTest, ScopeIsStoredListedAndBoundsWhereAUserPackageWrites)
{
    // The first part stores and lists each scope, the second refuses targets that a user's package
    // may not write, and the third leaves the scope field out.
    WriteFile(m_dir / "a.txt", "a");
    const std::string head = "product = \"P\"\ndestination = '%PROGRAM%\\P'\nuninstaller = false\n";
    const std::string row = "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\a.txt'\n";
    // The empty line stands for a manifest without the key. It must give the same stored value and
    // the same listed name as scope = "machine".
    const struct { const char* line; int scope; const char* listed; } cases[] = {
        {"", kScopeMachine, "machine"},
        {"scope = \"machine\"\n", kScopeMachine, "machine"},
        {"scope = \"user\"\n", kScopeUser, "user"},
        {"scope = \"either\"\n", kScopeEither, "either"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        WriteFile(m_dir / "s.toml", head + c.line + row);
        ASSERT_EQ(0, Zapack("build s.toml -o s.1").status);
        CProjectRecord record;
        record.m_stream.Attach(fopen((m_dir / "s.1").c_str(), "rb"));
        ASSERT_EQ(1, record.LoadProject());
        ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
        // The field is expected even where the manifest is silent: the default is written out and
        // not left for the reader to assume.
        EXPECT_EQ(1, record.m_stream.Extension().hasScope);
        EXPECT_EQ(c.scope, record.m_stream.Extension().scope);
        Result run = Zapack("list s.1");
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_NE(std::string::npos, run.out.find(std::string("  scope        ") + c.listed + "\n")) << run.out;
    }

    const std::string user = "scope = \"user\"\n";
    const struct { std::string manifest; std::string expected; } refused[] = {
        {head + "scope = \"all\"\n" + row, "m.toml:4: scope: unknown scope \"all\" (use machine, user or either)"},
        {head + user + "[[file]]\nsource = \"a.txt\"\ntarget = '%SYSTEM%\\x.dll'\n",
         "m.toml:7: file[0].target: \"%SYSTEM%\\x.dll\" is in the Windows or system directory in a package of scope \"user\""},
        {head + "scope = \"either\"\n[[file]]\nsource = \"a.txt\"\ntarget = '%windows%\\x.ini'\n",
         "m.toml:7: file[0].target: \"%windows%\\x.ini\" is in the Windows or system directory in a package of scope \"either\""},
        {head + user + "[[file]]\nsource = \"a.txt\"\ntarget = 'c:\\Windows\\x.ini'\n",
         "m.toml:7: file[0].target: \"c:\\Windows\\x.ini\" is in the Windows or system directory"},
        {"product = \"P\"\ndestination = '%OS%\\P'\nuninstaller = false\n" + user + row,
         "m.toml:2: destination: \"%OS%\\P\" is the Windows or system directory"},
        {head + user + row + "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\c.dll'\nshared = true\n",
         "m.toml:10: file[1].target: \"%MAINDIR%\\c.dll\" is shared: shared files are counted below HKEY_LOCAL_MACHINE"},
    };
    for (const auto& c : refused) {
        WriteFile(m_dir / "m.toml", c.manifest);
        Result run = Zapack("build m.toml -o out.1");
        EXPECT_EQ(1, run.status) << c.expected;
        EXPECT_EQ(0u, run.err.find("zapack: " + c.expected)) << run.err;
        // No earlier step may have made out.1, which is why the loop above writes s.1 and the
        // builds that succeed with out.1 come after this one.
        EXPECT_FALSE(fs::exists(m_dir / "out.1"));
    }
    // [raw] scope_field = false: a package as made before the scope, which
    // installs as its record alone describes it; only the machine's.
    WriteFile(m_dir / "m.toml", head + row + "[raw]\nscope_field = false\n");
    ASSERT_EQ(0, Zapack("build m.toml -o out.1").status);
    {
        CProjectRecord record;
        record.m_stream.Attach(fopen((m_dir / "out.1").c_str(), "rb"));
        ASSERT_EQ(1, record.LoadProject());
        ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
        // The extension record itself is still there, with its total size; just the scope field is
        // missing. A reader has to tell the two apart.
        EXPECT_EQ(1, record.m_stream.Extension().found);
        EXPECT_EQ(0, record.m_stream.Extension().hasScope);
    }
    // The line counts again: head fills 1 to 3, the scope is 4, the file table 5 to 7, [raw] is 8
    // and the refused key 9.
    WriteFile(m_dir / "m.toml", head + user + row + "[raw]\nscope_field = false\n");
    Result run = Zapack("build m.toml -o out.1");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(0u, run.err.find("zapack: m.toml:9: raw.scope_field: a package without the scope field is the machine's"))
        << run.err;
    // The same places are a machine package's to write, and a path that only
    // begins like the Windows directory is no user's problem.
    WriteFile(m_dir / "m.toml", head + "[[file]]\nsource = \"a.txt\"\ntarget = '%SYSTEM%\\x.dll'\nshared = true\n");
    EXPECT_EQ(0, Zapack("build m.toml -o out.1").status);
    // C:\Windowsless shares its first letters with C:\Windows but is another directory, so the
    // comparison has to end at a whole path component.
    WriteFile(m_dir / "m.toml", head + user + "[[file]]\nsource = \"a.txt\"\ntarget = 'C:\\Windowsless\\x'\n");
    EXPECT_EQ(0, Zapack("build m.toml -o out.1").status);
}

TEST_F(ZapackTest, DotDotWarnsAndRawRowsStayAsWritten)
{
    WriteFile(m_dir / "a.txt", "a");
    WriteFile(m_dir / "m.toml",
              "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = false\n"
              "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\..\\up.txt'\n"
              "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\a\\..\\b.txt'\n"
              "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\a\\.\\..\\..\\c.txt'\n"
              "[[file]]\nsource = \"a.txt\"\ntarget = 'C:\\x\\..\\..\\d.txt'\n"
              "[[raw_file]]\nkind = 1\nsource = \"a.txt\"\ntarget = 'notes.txt'\n"
              "[[raw_file]]\nkind = 0\ntarget = '%APPDATA%\\dir'\n"
              "[[raw_object]]\nkind = 5\nstrings = ['<X>', 'S', '', 'APP.EXE', '', 'work', '', '']\n");
    Result run = Zapack("build m.toml -o out.1");
    ASSERT_EQ(0, run.status) << run.err;
    std::vector<std::string> warnings;
    std::istringstream err(run.err);
    // Standard error holds the build's summary as well, so the warnings are picked out by their
    // prefix before they are compared as a list.
    for (std::string line; std::getline(err, line);)
        if (line.find("zapack: warning:") == 0)
            warnings.push_back(line);
    const std::vector<std::string> expected = {
        "zapack: warning: m.toml:6: file[0].target: target \"%MAINDIR%\\..\\up.txt\" leaves the destination through \"..\"",
        "zapack: warning: m.toml:12: file[2].target: target \"%MAINDIR%\\a\\.\\..\\..\\c.txt\" leaves the destination through \"..\"",
    };
    EXPECT_EQ(expected, warnings) << run.err;
    CProjectRecord record;
    record.m_stream.Attach(fopen((m_dir / "out.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    // Four [[file]] rows and two raw ones. No folder rows appear, since paths that step through ..
    // get none; the raw rows thus have the indexes 4 and 5.
    ASSERT_EQ(6, record.m_files.GetSize());
    EXPECT_STREQ("00notes.txt", record.m_files[4]);
    EXPECT_STREQ("1 %APPDATA%\\dir", record.m_files[5]);
    ASSERT_EQ(1, record.m_objectPaths.GetSize());
    // The same relative path is refused for a [[shortcut]], while [[raw_object]] stores it as it
    // stands.
    EXPECT_STREQ("APP.EXE", record.m_objectPaths[0]);
    EXPECT_STREQ("work", record.m_objectWorkDirs[0]);
}

// A command line zapack cannot read exits with 2 and the usage line; bad
// input keeps 1.
TEST_F(ZapackTest, UsageErrorsExitWithTwo)
{
    // Covers a missing subcommand, a missing or extra operand, an unknown option and an unknown
    // word. The message comes first and the usage line after a line break, which the search for
    // "\nusage:" depends on.
    for (const char* arguments : {"", "build", "build --colour m.toml", "frobnicate", "list a b", "--nope"}) {
        Result run = Zapack(arguments, "");
        EXPECT_EQ(2, run.status) << arguments;
        EXPECT_EQ(0u, run.err.find("zapack: ")) << arguments << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find("\nusage: zapack build MANIFEST")) << arguments << ": " << run.err;
    }
    // A mistyped subcommand is named.
    Result run = Zapack("biuld m.toml", "");
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(0u, run.err.find("zapack: unknown subcommand \"biuld\" (use build or list)\n")) << run.err;
    // Files that do not exist are an input error and not a usage error: the command line could be
    // read, so the status is 1.
    EXPECT_EQ(1, Zapack("build missing.toml").status);
    EXPECT_EQ(1, Zapack("list missing.1").status);
}

TEST_F(ZapackTest, PackagePastTheAddressableSizeIsRefused)
{
    // The real limit is 4 GiB; the builder takes a lower one so that the
    // refusal can be seen without writing gigabytes.
    WriteFile(m_dir / "noise.bin", std::string(100000, 'n'));
    // Calls the builder inside the test process, because the size limit is set through
    // BuildOptions and not through a manifest. The text beside the source path has the form of the
    // places named in messages.
    zapack::BuildInput input;
    input.record.product = "P";
    input.record.files = {{1, "X", 0}};
    input.fileSources = {{m_dir / "noise.bin", "m.toml:5: file[0].source"}};
    // Level 0 stores without compressing. 100000 equal letters would otherwise shrink to far less
    // than the limit of 50000, and nothing would be refused.
    input.compression = 0;
    zapack::BuildOptions options;
    options.output = m_dir / "out.1";
    options.sizeLimit = 50000;
    std::string error;
    EXPECT_FALSE(zapack::BuildPackage(input, options, error));
    EXPECT_EQ("the package would pass 4 GiB, more than the format can address", error);
    // Nothing but the input may remain, neither the output nor a partly written file, though the
    // limit is met in the middle of writing.
    EXPECT_EQ((std::vector<std::string>{"noise.bin"}), Listing());

    // The same input fits under a limit of 200000, which shows that the refusal came from the
    // limit and not from the hand-made input.
    options.sizeLimit = 200000;
    EXPECT_TRUE(zapack::BuildPackage(input, options, error)) << error;
}

TEST_F(ZapackTest, TextBodiesConvertAcrossReadChunks)
{
    // Two-byte characters and line ends fall on every chunk boundary.
    std::string utf8, expected;
    // Three units take turns: an accented letter with LF, a CR LF pair and a euro sign, 8 bytes in
    // UTF-8 against 6 converted. 70000 rounds make 186667 bytes of input and 140001 of output, far
    // more than small read buffers hold.
    for (int i = 0; i < 70000; ++i) {
        utf8 += (i % 3 == 0) ? "\xC3\xA9\n" : (i % 3 == 1) ? "\r\n" : "\xE2\x82\xAC";
        expected += (i % 3 == 0) ? "\xE9\r\n" : (i % 3 == 1) ? "\r\n" : "\x80";
    }
    // The byte order mark must not reach the package: the size check below leaves no room for it.
    // Its three bytes also shift the position of all characters behind it.
    WriteFile(m_dir / "README.txt", "\xEF\xBB\xBF" + utf8);
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'C:\\D'\nreadme = \"README.txt\"\nuninstaller = false\n");
    // No -o is given, so the output gets the default name install.1.
    ASSERT_EQ(0, Zapack("build m.toml").status);
    CProjectRecord record;
    record.m_stream.Attach(fopen((m_dir / "install.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    const std::string package = ReadFile(m_dir / "install.1");
    size_t at = static_cast<size_t>(ftell(record.m_stream.File()));
    ASSERT_EQ(expected.size(), U32(package, at));
    // Compared inside EXPECT_TRUE, so that a failure does not print two texts of 140001 bytes
    // each.
    EXPECT_TRUE(expected == package.substr(at + 4, expected.size()));
    // The expected total is 0, as a readme is no file row and does not count.
    EXPECT_EQ(kZapackExtensionSize, ExpectExtension(package, at + 4 + expected.size(), 0));
    EXPECT_EQ(package.size(), at + 4 + expected.size() + kZapackExtensionSize + kCheckBlockMin);

    // Bytes that are no UTF-8 are refused with their line, unless the
    // manifest says the texts are Windows-1252 already.
    WriteFile(m_dir / "README.txt", "one\ntwo \xE9\n");
    Result run = Zapack("build m.toml -o bad.1");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("m.toml:3: readme: ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("line 2 is not valid UTF-8")) << run.err;
    // With text_encoding set the byte E9 is taken as it is, but line ends are still turned into CR
    // LF.
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'C:\\D'\nreadme = \"README.txt\"\ntext_encoding = \"windows-1252\"\nuninstaller = false\n");
    ASSERT_EQ(0, Zapack("build m.toml -o good.1").status);
    EXPECT_NE(std::string::npos, ReadFile(m_dir / "good.1").find("one\r\ntwo \xE9\r\n"));
}

// Damage `zapack list` must find, with the byte offset it names.
TEST_F(ZapackTest, ListNamesTheOffsetOfDamage)
{
    // A small package whose parts all lie at computable offsets: the record, one compressed body,
    // a stored uninstaller of 5 bytes, the extension record and the check block.
    WriteFile(m_dir / "a.txt", std::string(5000, 'a') + "end");
    WriteFile(m_dir / "z.exe", "MZ un");
    WriteFile(m_dir / "stub.exe", "MZ stub");
    // A raw row is used because its target A is no full path, which a [[file]] table would refuse.
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = \"z.exe\"\n"
                                "[[raw_file]]\nkind = 1\nsource = \"a.txt\"\ntarget = 'A'\n");
    ASSERT_EQ(0, Zapack("build m.toml -o good.1").status);
    ASSERT_EQ(0, Zapack("build m.toml -o good.exe --stub stub.exe").status);
    const std::string good = ReadFile(m_dir / "good.1");
    const size_t body = FirstBody(m_dir / "good.1");
    ASSERT_GT(body, 0u);
    const size_t length = U32(good, body);
    // Each offset builds on the one before: 8 bytes of length and stamp plus the stream lead to
    // the uninstaller, then 4 + 5 bytes to the extension record and 41 to the check block. The
    // assertion below confirms the chain against the file size.
    const size_t uninstaller = body + 8 + length;
    const size_t extensionAt = uninstaller + 4 + 5;
    const size_t blockAt = extensionAt + kZapackExtensionSize;
    ASSERT_EQ(good.size(), blockAt + kCheckBlockMin);
    const std::string extensionStart = "damaged at byte offset " + std::to_string(extensionAt) + ": ";

    // Flips one bit on a copy, so the cases do not affect each other. In a small length the flip
    // adds or takes away 64: the extension record's 41 becomes the 105 that its message states.
    auto flip = [&](size_t at) { std::string b = good; b[at] = static_cast<char>(b[at] ^ 0x40); return b; };
    // In the record a text takes its length word and one byte more than its characters. The
    // product's word is at 4 and its two bytes at 8, so the version's word is at 10 and, as the
    // version is empty, the company's at 15; the cuts at 12 and 17 fall inside those words. Counts
    // behind the last body are sums: 41 + 32 + 2 = 75 for two added bytes.
    struct Case { std::string bytes; std::string expected; } cases[] = {
        {good.substr(0, 12), "damaged at byte offset 10: the file ends inside the length of the version"},
        {good.substr(0, 17), "damaged at byte offset 15: the file ends inside the length of the company"},
        {flip(body - 1), "damaged at byte offset " + std::to_string(body - 4) + ": stored checksum"},
        {flip(body + 8 + length - 2), "damaged at byte offset " + std::to_string(body) + ": the body of \"A\" does not inflate (zlib: incorrect data check"},
        {good.substr(0, body + 20), "damaged at byte offset " + std::to_string(body) + ": the body of \"A\" (" + std::to_string(length) + " bytes) runs past the end"},
        {good.substr(0, uninstaller + 4), "damaged at byte offset " + std::to_string(uninstaller) + ": the uninstaller (5 bytes) runs past the end"},
        {good + "xx", extensionStart + "75 bytes follow the last body"},
        {good.substr(0, extensionAt) + "xx", extensionStart + "2 bytes follow the last body"},
        {good.substr(0, good.size() - 1), extensionStart + "72 bytes follow the last body"},
        // The extension record: its magic, its length, a field's length, its total size.
        {flip(extensionAt + 3), extensionStart + "the last body ends 41 bytes before the check block"},
        {flip(extensionAt + 8), extensionStart + "the extension record states 105 bytes, has 41"},
        {flip(extensionAt + 20), "damaged at byte offset " + std::to_string(extensionAt + 16) + ": the extension record's field"},
        {flip(extensionAt + 24), "damaged at byte offset " + std::to_string(extensionAt + 16) + ": the extension record's total size"},
        {flip(uninstaller + 6), "damaged at byte offset " + std::to_string(blockAt) + ": the check block's CRC-32 0x"},
        {flip(blockAt + 12), "damaged at byte offset " + std::to_string(blockAt) + ": the check block's CRC-32 0x"},
        {flip(blockAt + 16), "damaged at byte offset " + std::to_string(blockAt) + ": the check block covers"},
        {flip(blockAt + 8), "damaged at byte offset " + std::to_string(blockAt) + ": the 32 bytes behind the last body are not a check block"},
        {flip(blockAt + 3), "damaged at byte offset " + std::to_string(blockAt) + ": the 32 bytes behind the last body are not a check block"},
        // The uninstaller's length grown by the two records': its body swallows them.
        {[&] {
             std::string b = good;
             // The length grows by 41 + 32 = 73, from 5 to 78, which still fits the lowest byte.
             // The uninstaller then ends exactly at the file's end, so a mere bounds check would
             // not notice.
             b[uninstaller] = static_cast<char>(b[uninstaller] + kZapackExtensionSize + kCheckBlockMin);
             return b;
         }(),
         "damaged at byte offset " + std::to_string(blockAt) + ": the installer's check refuses the package: the last body runs into the check block"},
        {[&] { std::string b = good; b[4] = '\xFF'; b[5] = '\xFF'; b[6] = '\xFF'; b[7] = '\x7F'; return b; }(),
         "damaged at byte offset 4: the product claims 2147483647 bytes; at most 511 fit"},
    };
    for (const Case& c : cases) {
        WriteFile(m_dir / "bad.1", c.bytes);
        Result run = Zapack("list bad.1");
        EXPECT_EQ(1, run.status) << c.expected;
        // The 15 stands for "zapack: bad.1: ", which goes in front of each expected text; just
        // that much of the message is compared.
        EXPECT_EQ("zapack: bad.1: " + c.expected, run.err.substr(0, c.expected.size() + 15)) << run.err;
    }

    // Files of another kind are said to be so, not damaged: a text, a program
    // with nothing behind it, an empty file.
    const struct { std::string bytes; std::string expected; } others[] = {
        {"Hello, this is a readme.\n", "not a package or an installer: no project record at its start (the product claims"},
        {"MZ" + std::string(200, '\x90') + "\x10\x00\x00\x00", "not an installer: a Windows program with no package behind it"},
        {"MZ" + std::string(200, '\x90') + "\xFF\xFF\x00\x00", "not an installer: a Windows program with no package behind it"},
        {"", "not a package or an installer: no project record at its start (the file ends inside"},
    };
    for (const auto& o : others) {
        WriteFile(m_dir / "other.bin", o.bytes);
        Result run = Zapack("list other.bin");
        EXPECT_EQ(1, run.status) << o.expected;
        // Here the prefix "zapack: other.bin: " is 19 characters long. The word "damaged" is
        // missing from the expected texts, since these files were no packages in the first place.
        EXPECT_EQ("zapack: other.bin: " + o.expected, run.err.substr(0, o.expected.size() + 19)) << run.err;
    }

    // An installer whose trailer points past its end.
    std::string exe = ReadFile(m_dir / "good.exe");
    ASSERT_EQ(0, Zapack("list good.exe").status);
    // This is the trailer's highest byte, as the value is stored lowest byte first. The offset 7
    // of the package becomes 0x10000007, far beyond the file. The message must name the trailer's
    // own place, four bytes before the end.
    exe[exe.size() - 1] = '\x10';
    WriteFile(m_dir / "bad.exe", exe);
    Result run = Zapack("list bad.exe");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("damaged at byte offset " + std::to_string(exe.size() - 4) + ": the trailer"))
        << run.err;
}

// A compressed body of length 0 carries no stream; the installer writes an
// empty file for it, so it is no damage.
TEST_F(ZapackTest, ListTakesAnEmptyCompressedBody)
{
    // Takes a built package apart and puts it together again with the file's stream removed, as
    // the case cannot be asked for through a manifest of this test's kind.
    WriteFile(m_dir / "a.txt", "some text");
    WriteFile(m_dir / "z.exe", "MZ un");
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = \"z.exe\"\n"
                                "password = \"" + std::string(127, 'p') + "\"\n[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\A'\n");
    ASSERT_EQ(0, Zapack("build m.toml -o good.1").status);
    const std::string good = ReadFile(m_dir / "good.1");
    const size_t body = FirstBody(m_dir / "good.1");
    ASSERT_GT(body, 0u);
    // The new package is cut from four pieces: all before the body, a length of 0, the old stamp,
    // and what followed the stream up to the extension record, which is the uninstaller.
    const size_t length = U32(good, body);
    // With a check block made afresh for the new bytes, and no extension
    // record (whose total size would be the old file's).
    std::string empty = good.substr(0, body) + std::string(4, '\0') + good.substr(body + 4, 4) +
                        good.substr(body + 8 + length,
                                    good.size() - kCheckBlockMin - kZapackExtensionSize - body - 8 - length);
    // The CRC is taken over the new bytes before the block is appended to them. Without a fresh
    // block the listing would fail on the check value and say nothing about the empty body.
    empty += zapack::CheckBlockBytes(zapack::BytesCheckCrc(empty.data(), empty.size()), empty.size());
    WriteFile(m_dir / "empty.1", empty);

    Result run = Zapack("list empty.1");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("compressed  0 bytes")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("empty file")) << run.out;
}

TEST_F(ZapackTest, FixturesAreSound)
{
    // The fixture directory is a string literal joined on at compile time. It has to be an
    // absolute path, because the command first changes into the scratch directory.
    for (const char* name : {"basic.1", "basic.exe", "minimal.1", "password.1", "large.1", "odd-rows.1",
                             "negative-counts.1", "basic-lzma.1", "large-lzma.1"}) {
        Result run = Zapack(std::string("list ") + ONDRIX_FIXTURE_DIR "/" + name);
        EXPECT_EQ(0, run.status) << name << ": " << run.err;
    }
    Result run = Zapack("list " ONDRIX_FIXTURE_DIR "/bad-checksum.1");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("stored checksum")) << run.err;
}

// Text that compresses to about a third, with runs of noise between: the
// pieces then differ in ratio and take different times on different threads.
std::string MixedPayload(size_t size, unsigned seed)
{
    std::string data;
    data.reserve(size);
    unsigned x = seed;
    static const char* const kWords[] = {"setup ", "window ", "package ", "folder ", "stream ", "piece "};
    while (data.size() < size) {
        // A fixed linear generator, so the same seed gives the same bytes on each run and machine.
        // Choices are taken from the higher bits, as the low bits of such a generator repeat after
        // a short period.
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 17 == 0)
            for (int i = 0; i < 3000; ++i) {
                x = x * 1103515245u + 12345u;
                data.push_back(static_cast<char>(x >> 24));
            }
        else
            data += kWords[(x >> 16) % 6] + std::to_string((x >> 8) % 1000);
    }
    // The last word or noise run may pass the size and is cut off here. A size of 0 skips the loop
    // and gives an empty text, which ThreadsTest uses for small0.txt.
    data.resize(size);
    return data;
}

// Inflates as the installer does: 512 bytes in at a time, Z_FULL_FLUSH, until
// no input is left; the stream must end with the body's last byte.
std::string InflateInPieces(const std::string& stream, bool& endedAtLastByte)
{
    // Unlike Inflate above, this hands the input over in small chunks, so it also shows that the
    // seams between pieces do not depend on how much the reader has in hand.
    z_stream z{};
    EXPECT_EQ(Z_OK, inflateInit(&z));
    std::string out;
    char buffer[512];
    int rc = Z_OK;
    endedAtLastByte = false;
    for (size_t at = 0; at < stream.size() && rc != Z_STREAM_END;) {
        size_t chunk = std::min<size_t>(512, stream.size() - at);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data() + at));
        z.avail_in = static_cast<uInt>(chunk);
        at += chunk;
        // One chunk can give far more than 512 bytes of output, so the output buffer is emptied
        // and offered again until the chunk is used up or the stream ends.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = inflate(&z, Z_FULL_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_in > 0 && rc == Z_OK);
        // All three conditions are needed: the stream reported its end, the last chunk had been
        // handed over, and nothing of it was left. A stream that ends too early leaves the loop
        // with false.
        endedAtLastByte = rc == Z_STREAM_END && at == stream.size() && z.avail_in == 0;
    }
    inflateEnd(&z);
    return out;
}

// Prepares 23 files around the size at which a body is cut into pieces, for the tests of threads,
// solid blocks and progress. The manifest packs no readme and no uninstaller, so all bodies are
// file bodies.
class ThreadsTest : public ZapackTest
{
protected:
    void SetUp() override
    {
        ZapackTest::SetUp();
        // 3.5 pieces, exactly one piece (still whole), one piece and a byte,
        // and small files around them.
        m_big = MixedPayload(3 * zapack::kPieceSize + zapack::kPieceSize / 2, 7);
        WriteFile(m_dir / "big.dat", m_big);
        WriteFile(m_dir / "one.dat", MixedPayload(zapack::kPieceSize, 8));
        WriteFile(m_dir / "over.dat", MixedPayload(zapack::kPieceSize + 1, 9));
        std::string manifest = "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = false\n";
        for (const char* name : {"big.dat", "one.dat", "over.dat"})
            manifest += std::string("[[file]]\nsource = \"") + name + "\"\ntarget = '%MAINDIR%\\" + name + "'\n";
        // The small files grow by 7919 bytes each, from an empty one to 150461 bytes, 1504610
        // bytes in all. Each has its own seed, so no two bodies are the same.
        for (int i = 0; i < 20; ++i) {
            std::string name = "small" + std::to_string(i) + ".txt";
            WriteFile(m_dir / name, MixedPayload(static_cast<size_t>(i) * 7919, 100 + i));
            manifest += "[[file]]\nsource = \"" + name + "\"\ntarget = '%MAINDIR%\\" + name + "'\n";
        }
        WriteFile(m_dir / "m.toml", manifest);
    }

    // The compressed bodies of a package, in order (stream bytes only).
    std::vector<std::string> Bodies(const std::string& name)
    {
        const std::string package = ReadFile(m_dir / name);
        std::vector<std::string> bodies;
        // Walks from body to body by the length in front of each one and stops at the first record
        // that begins with a known magic. It expects file bodies only: a stored text or
        // uninstaller has a header of 4 bytes and not 8, which would break the step.
        for (size_t at = FirstBody(m_dir / name); at > 0 && at + 8 <= package.size();) {
            // The extension record and the check block follow the last body.
            if (package.compare(at, sizeof kCheckMagic, kCheckMagic, sizeof kCheckMagic) == 0 ||
                package.compare(at, sizeof kExtensionMagic, kExtensionMagic, sizeof kExtensionMagic) == 0)
                break;
            uint32_t n = U32(package, at);
            bodies.push_back(package.substr(at + 8, n));
            at += 8 + n;
        }
        return bodies;
    }

    std::string m_big;
};

TEST_F(ThreadsTest, ThreadCountDoesNotChangeTheBytes)
{
    // One thread, three threads and the default number must agree to the byte, so pieces have to
    // be written in file order and not in the order in which they finish.
    ASSERT_EQ(0, Zapack("build m.toml -o j1.1 -j 1").status);
    ASSERT_EQ(0, Zapack("build m.toml -o j3.1 -j 3").status);
    ASSERT_EQ(0, Zapack("build m.toml -o jd.1").status);
    const std::string one = ReadFile(m_dir / "j1.1");
    EXPECT_TRUE(one == ReadFile(m_dir / "j3.1"));
    EXPECT_TRUE(one == ReadFile(m_dir / "jd.1"));
    // Zero threads is refused and does not mean "choose for me"; leaving -j out does that.
    Result run = Zapack("build m.toml -o j0.1 -j 0");
    EXPECT_NE(0, run.status);
}

// Solid blocks of 1 MiB over the 6.9 MiB of rows: seven blocks on as many
// threads as there are, the same bytes as one thread makes, and a package
// that the lister inflates row by row.
// The dictionary a solid package states is what the installer allocates:
// no larger than the rows need, nor than a block whose encoder reads nothing
// before it; the lookback no larger than the dictionary, and none for one
// block. Sizes on the 16-byte grid whenever blocks share their dictionary.
TEST(SolidSettings, DictionaryAndLookbackFitTheRows)
{
    const uint32_t MiB = 1u << 20;
    // Two rows as examples: 3 MiB in blocks of 1 MiB expect a dictionary of 4 MiB, the next power
    // of two, and the 64 MiB of lookback shrink to the same 4 MiB. 40 MiB in blocks of 48 MiB make
    // a single block, so the dictionary is the block's 48 MiB and not 64, and there is nothing to
    // look back at.
    const struct
    {
        uint32_t block, lookback;
        uint64_t inflated;
        uint32_t dictionary, expectedLookback;
    } cases[] = {
        {64 * MiB, 64 * MiB, 200 * MiB, 64 * MiB, 64 * MiB},   // the defaults
        {16 * MiB, 8 * MiB, 200 * MiB, 64 * MiB, 8 * MiB},     // set for many cores
        {16 * MiB, 0, 200 * MiB, 16 * MiB, 0},                 // blocks on their own
        {48 * MiB, 64 * MiB, 40 * MiB, 48 * MiB, 0},           // one block, smaller than a power of two
        {1 * MiB, 64 * MiB, 3 * MiB, 4 * MiB, 4 * MiB},        // rows that need less than the lookback
        {64 * MiB, 64 * MiB, 5000, 8192, 0},                   // a few KB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block << " " << c.lookback << " " << c.inflated);
        const zapack::LzmaSettings settings = zapack::SolidLzmaSettings(c.block, c.lookback, c.inflated);
        EXPECT_EQ(c.dictionary, settings.dictionarySize);
        EXPECT_EQ(c.expectedLookback, settings.lookback);
        EXPECT_EQ(c.block, settings.blockSize);
        if (settings.lookback > 0) {
            // Or-ing the two sizes keeps each low bit that is set in either, so one remainder
            // tests both for multiples of 16. Without lookback the rule is not asked for.
            EXPECT_EQ(0u, (settings.dictionarySize | settings.blockSize) % 16);
        }
    }
}

// Prose: words of a vocabulary of two thousand, the frequent ones more often,
// in sentences; LZMA codes it best with most of a byte of literal context.
std::string Prose(size_t size)
{
    // Fixed start value, so the prose is the same on each run. Dropping the low 8 bits leaves 24
    // bits of better quality for the remainders below.
    uint32_t x = 7;
    const auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    };
    std::vector<std::string> words(2000);
    for (std::string& word : words)
        for (uint32_t n = 2 + next() % 8; n > 0; --n)
            word.push_back(static_cast<char>('a' + next() % 26));
    std::string text;
    while (text.size() < size) {
        // The product of two even choices divided by 2000 favours small indexes: about a third of
        // the words come from the first 200 of the 2000. The highest index is 1999 * 1999 / 2000 =
        // 1998, inside the vocabulary.
        const uint32_t a = next() % 2000, b = next() % 2000;
        text += words[a * b / 2000];
        text += next() % 12 == 0 ? ".\n" : (next() % 9 == 0 ? ", " : " ");
    }
    text.resize(size);
    return text;
}

// The literal context comes from what the block holds: most for prose, none
// where every choice codes alike (the fewest bits win a tie); and never from
// the number of threads that try them.
TEST(SolidSettings, LiteralContextFollowsTheContent)
{
    // Blocks of 1 MiB without lookback; the test blocks of 512 KiB stay below that.
    const zapack::LzmaSettings settings = zapack::SolidLzmaSettings(1u << 20, 0, 1u << 20);
    // The bounds are inclusive. Prose is given a range, as several high values code it nearly
    // alike, while the repeated byte must give exactly 0, the smallest of equal choices.
    const struct
    {
        const char* what;
        std::string block;
        int least, most;
    } cases[] = {
        {"prose", Prose(512u << 10), 5, 8},
        {"one byte over and over", std::string(512u << 10, 'a'), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int lc = zapack::ChooseLiteralContext(c.block, settings, 4);
        EXPECT_GE(lc, c.least);
        EXPECT_LE(lc, c.most);
        // The same block is tried again on one thread, and the choice must not change, or the
        // package would depend on the machine it is built on.
        EXPECT_EQ(lc, zapack::ChooseLiteralContext(c.block, settings, 1));
    }
}

TEST_F(ThreadsTest, SolidBlocksGiveTheSameBytesOnAnyNumberOfThreads)
{
    std::string manifest = ReadFile(m_dir / "m.toml");
    // The keys are put in front of the manifest because its end lies inside the last [[file]]
    // table.
    WriteFile(m_dir / "s.toml", "compression = \"lzma\"\nlzma_block_mib = 1\n" + manifest);
    ASSERT_EQ(0, Zapack("build s.toml -o s1.1 -j 1").status);
    ASSERT_EQ(0, Zapack("build s.toml -o s3.1 -j 3").status);
    ASSERT_EQ(0, Zapack("build s.toml -o sd.1").status);
    const std::string one = ReadFile(m_dir / "s1.1");
    EXPECT_TRUE(one == ReadFile(m_dir / "s3.1"));
    EXPECT_TRUE(one == ReadFile(m_dir / "sd.1"));
    // zlib stays as it was: the same manifest without the keys.
    ASSERT_EQ(0, Zapack("build m.toml -o z.1").status);
    // Searches for the solid magic in the whole zlib package: without the compression key no solid
    // record may appear.
    EXPECT_EQ(std::string::npos, ReadFile(m_dir / "z.1").find(std::string(kSolidMagic, sizeof kSolidMagic)));
    Result list = Zapack("list sd.1");
    ASSERT_EQ(0, list.status) << list.err;
    EXPECT_NE(std::string::npos, list.out.find("solid LZMA")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("blocks of 1048576 bytes sharing it")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("(matches the bodies)")) << list.out;
    // Each block reading the stream before it makes the package smaller than
    // blocks on their own, and threads still give the same bytes.
    WriteFile(m_dir / "a.toml", "compression = \"lzma\"\nlzma_block_mib = 1\nlzma_lookback_mib = 0\n" + manifest);
    ASSERT_EQ(0, Zapack("build a.toml -o a1.1 -j 1").status);
    ASSERT_EQ(0, Zapack("build a.toml -o ad.1").status);
    EXPECT_TRUE(ReadFile(m_dir / "a1.1") == ReadFile(m_dir / "ad.1"));
    // Both packages hold the same rows in blocks of the same size; the first may refer back to
    // earlier blocks, the second has a lookback of 0. Each size comes from a package already shown
    // to be the same for several thread counts.
    EXPECT_LT(one.size(), ReadFile(m_dir / "ad.1").size());
    list = Zapack("list ad.1");
    ASSERT_EQ(0, list.status) << list.err;
    EXPECT_NE(std::string::npos, list.out.find("blocks of 1048576 bytes on their own")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("(matches the bodies)")) << list.out;
}

TEST_F(ThreadsTest, PiecedBodyIsOneStreamTheInstallerInflates)
{
    ASSERT_EQ(0, Zapack("build m.toml -o p.1").status);
    std::vector<std::string> bodies = Bodies("p.1");
    // Three large files and twenty small ones. The size is asserted before the first three bodies
    // are indexed below.
    ASSERT_EQ(23u, bodies.size());
    const std::string sources[] = {m_big, ReadFile(m_dir / "one.dat"), ReadFile(m_dir / "over.dat")};
    for (int i = 0; i < 3; ++i) {
        bool ended = false;
        EXPECT_TRUE(sources[i] == InflateInPieces(bodies[i], ended)) << i;
        EXPECT_TRUE(ended) << i;
        // 78 DA is the zlib header of a 32 KiB window at the highest level. It must stand once at
        // the front, as the pieces are joined into one stream and do not each bring a header.
        EXPECT_EQ(0x78DA, (static_cast<unsigned char>(bodies[i][0]) << 8) | static_cast<unsigned char>(bodies[i][1]));
    }
    // Cutting costs next to nothing: within 0.5 % of one stream.
    zapack::MemorySink single;
    std::string why;
    // Writes the whole file as a single stream at level 9 for comparison. The sink also receives
    // the 8 bytes of length and stamp, which are taken off before comparing, as the zero stamp
    // given here differs from the package's.
    ASSERT_TRUE(zapack::WriteCompressedBody(single, zapack::ReadFromString(m_big), 0, 0, 9, why));
    // The bytes must differ, or the file was not cut at all and the size comparison below would
    // show nothing.
    EXPECT_NE(single.bytes.substr(8), bodies[0]);
    EXPECT_LT(bodies[0].size(), (single.bytes.size() - 8) * 1005 / 1000);

    // A file of one piece or less is the single stream it always was.
    zapack::MemorySink whole;
    ASSERT_TRUE(zapack::WriteCompressedBody(whole, zapack::ReadFromString(sources[1]), 0, 0, 9, why));
    // one.dat is exactly one piece long and must be left whole; over.dat, a single byte longer, is
    // the smallest file that is cut.
    EXPECT_TRUE(whole.bytes.substr(8) == bodies[1]);

    Result run = Zapack("list p.1");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find(std::to_string(m_big.size()) + " bytes inflated, Adler-32 good")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find(std::to_string(zapack::kPieceSize + 1) + " bytes inflated, Adler-32 good"))
        << run.out;

    // The combined check value is checked: a flipped byte in it is damage.
    std::string package = ReadFile(m_dir / "p.1");
    const size_t body = FirstBody(m_dir / "p.1");
    // One past the stream's last byte. A zlib stream ends with its Adler-32, so changing the byte
    // before this offset spoils the check value and leaves the data readable, which is what
    // "incorrect data check" stands for.
    const size_t end = body + 8 + U32(package, body);
    package[end - 1] = static_cast<char>(package[end - 1] ^ 1);
    WriteFile(m_dir / "bad.1", package);
    run = Zapack("list bad.1");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("incorrect data check")) << run.err;
}

// The summary's ratio is the package's against its input: a large stub in
// front of a small, well-compressed payload does not make it pass 100 %.
TEST_F(ZapackTest, SummaryRatioLeavesTheStubAside)
{
    // The stub is four times as large as the text. Counted in, the ratio would pass 400 %; the
    // text alone, 100000 equal letters, shrinks to a few per cent with all records included.
    WriteFile(m_dir / "stub.exe", "MZ" + std::string(400000, 's'));
    WriteFile(m_dir / "a.txt", std::string(100000, 'a'));
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = false\n"
                                "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\A'\n");
    Result run = Zapack("build m.toml -o s.exe --stub stub.exe");
    ASSERT_EQ(0, run.status) << run.err;
    std::smatch m;
    // The group takes the whole-number part of the ratio; the digit after the point is dropped
    // before the comparison with 5.
    ASSERT_TRUE(std::regex_search(run.err, m, std::regex(R"(ratio (\d+)\.\d %)"))) << run.err;
    EXPECT_LT(std::stoi(m[1]), 5) << run.err;
}

TEST_F(ThreadsTest, ProgressLinesInALog)
{
    // Standard error is a file here; an interval of 0 prints a line for every step.
    Result run = Zapack("build m.toml -o p.1 -j 2", "SOURCE_DATE_EPOCH=1 ZAPACK_PROGRESS_INTERVAL=0");
    ASSERT_EQ(0, run.status) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.err);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // At least two progress lines and the summary. The loop leaves out the last line and the check
    // after it reads the last but one.
    ASSERT_GE(lines.size(), 3u) << run.err;
    // The counts 23 and 6.9 MiB are fixed by the files of ThreadsTest and change with them. A line
    // with anything else in it fails, since regex_match has to cover all of it.
    const std::regex progress(R"(packing: (\d+) of 23 files, (\d+\.\d) of 6\.9 MiB, (\d+) %)");
    const std::regex summary(R"(zapack: packed 23 files, 6\.9 MiB in, \d+\.\d MiB out, ratio \d+\.\d %, \d+\.\d s \(2 threads, peak \d+\.\d MiB of pieces held\))");
    int lastFiles = -1, lastPercent = -1;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, progress)) << lines[i];
        // Neither the number of files nor the percentage may fall from one line to the next, even
        // with two threads finishing pieces out of order. Equal values are allowed, as a step
        // inside a large file finishes no file.
        EXPECT_LE(lastFiles, std::stoi(m[1])) << lines[i];
        EXPECT_LE(lastPercent, std::stoi(m[3])) << lines[i];
        lastFiles = std::stoi(m[1]);
        lastPercent = std::stoi(m[3]);
    }
    // The last progress line must show the full count, so a log does not end below 100 %.
    EXPECT_EQ("packing: 23 of 23 files, 6.9 of 6.9 MiB, 100 %", lines[lines.size() - 2]);
    EXPECT_TRUE(std::regex_match(lines.back(), summary)) << lines.back();

    // At the usual interval a short build prints the summary only; --quiet
    // nothing, but errors still.
    run = Zapack("build m.toml -o q.1");
    ASSERT_EQ(0, run.status);
    EXPECT_EQ(0u, run.err.find("zapack: packed 23 files")) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    run = Zapack("build m.toml -o q.1 --quiet", "SOURCE_DATE_EPOCH=1 ZAPACK_PROGRESS_INTERVAL=0");
    ASSERT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    fs::remove(m_dir / "big.dat");
    run = Zapack("build m.toml -o q.1 -q");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(0u, run.err.find("zapack: m.toml:5: file[0].source: cannot read big.dat")) << run.err;
}

TEST_F(ZapackTest, HelpAndVersion)
{
    // Help and version go to standard output with status 0, unlike the usage line after an error,
    // which goes to standard error with status 2.
    Result run = Zapack("--version", "");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.out.find("zapack ")) << run.out;
    run = Zapack("build --help", "");
    EXPECT_EQ(0, run.status);
    // Options and environment variables that the help has to mention; an option renamed in the
    // program without its help fails here.
    for (const char* text : {"--stub", "--uninstaller", "--jobs", "--quiet", "ZAPACK_STUB", "ZAPACK_ZAPREM", "not encrypted",
                             "SOURCE_DATE_EPOCH", "docs/manifest.md"})
        EXPECT_NE(std::string::npos, run.out.find(text)) << text << "\n" << run.out;
    run = Zapack("list --help", "");
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.out.find("byte offset")) << run.out;
}

}  // namespace

// Shows how the package's encoding is chosen: Windows-1252 while all texts fit it, UTF-8 as soon
// as one does not, or what package_encoding asks for. Then it checks the extension field that
// tells the reader which one was used.
TEST_F(ZapackTest, TextsWindows1252CannotHoldAreStoredAsUtf8)
{
    WriteFile(m_dir / "a.txt", "a");
    WriteFile(m_dir / "readme.txt", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n");     // Привет
    const std::string greek = "\xCE\xA4\xCE\xB1\xCE\xBB\xCE\xBB\xCF\x85 \xCE\xA9";         // Ταλλυ Ω
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";                                // 日本
    const std::string rows = "[[file]]\nsource = \"a.txt\"\ntarget = '%MAINDIR%\\" + japanese + "\\" + japanese +
                             ".txt'\n";
    WriteFile(m_dir / "utf8.toml", "product = \"" + greek + "\"\ndestination = '%PROGRAM%\\" + greek +
                                       "'\nreadme = \"readme.txt\"\nuninstaller = false\n" + rows);
    ASSERT_EQ(0, Zapack("build utf8.toml -o utf8.1").status);

    CProjectRecord record;
    record.m_stream.Attach(fopen((m_dir / "utf8.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    EXPECT_EQ(greek, static_cast<const char*>(record.m_product));
    // m_storedDestDir keeps the destination as the package has it, with the macro still in place,
    // whereas m_destDir is the expanded one checked in EveryFieldRowObjectAndBody.
    EXPECT_EQ("%PROGRAM%\\" + greek, static_cast<const char*>(record.m_storedDestDir));
    // The file lies in a directory below the destination, so a folder row comes first and the file
    // is row 1.
    ASSERT_EQ(2, record.m_files.GetSize());
    EXPECT_EQ("00%MAINDIR%\\" + japanese + "\\" + japanese + ".txt", static_cast<const char*>(record.m_files[1]));
    // The readme is the first body, so it is read straight after the record, before VerifyPackage.
    // The buffer belongs to the caller and is released with free.
    char* readme = record.m_stream.NextTextBody(1);
    EXPECT_STREQ("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n", readme);
    free(readme);
    ASSERT_EQ(1, VerifyPackage(record, nullptr, nullptr));
    EXPECT_EQ(kTextUtf8, record.m_stream.Extension().textEncoding);
    Result run = Zapack("list utf8.1");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("  text         UTF-8")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find(greek)) << run.out;

    // The same texts in Windows-1252 reach the same package as before: no
    // field, the texts in their bytes; "utf-8" stores them as UTF-8 all the same.
    WriteFile(m_dir / "latin.toml", "product = \"Caf\xC3\xA9\"\ndestination = 'C:\\D'\nuninstaller = false\n");
    WriteFile(m_dir / "forced.toml", "product = \"Caf\xC3\xA9\"\ndestination = 'C:\\D'\nuninstaller = false\n"
                                     "package_encoding = \"utf-8\"\n");
    WriteFile(m_dir / "named.toml", "product = \"Caf\xC3\xA9\"\ndestination = 'C:\\D'\nuninstaller = false\n"
                                    "package_encoding = \"windows-1252\"\n");
    for (const char* name : {"latin", "forced", "named"})
        ASSERT_EQ(0, Zapack(std::string("build ") + name + ".toml -o " + name + ".1").status) << name;
    // "latin" leaves the choice to zapack and "named" asks for Windows-1252; the same bytes show
    // that the default writes no trace of the choice.
    EXPECT_EQ(ReadFile(m_dir / "latin.1"), ReadFile(m_dir / "named.1"));
    const std::string latin = ReadFile(m_dir / "latin.1"), forced = ReadFile(m_dir / "forced.1");
    EXPECT_NE(std::string::npos, latin.find("Caf\xE9"));
    EXPECT_NE(std::string::npos, forced.find("Caf\xC3\xA9"));
    // The exact bytes of the field: kind, the required flag and the one-byte value 1. Being
    // required, it makes an installer that does not know it refuse the package and not show UTF-8
    // bytes as Windows-1252.
    const std::string field = zapack::ExtensionFieldBytes(kExtensionTextEncoding, kExtensionFieldRequired, "\x01");
    EXPECT_EQ(std::string::npos, latin.find(field));
    EXPECT_NE(std::string::npos, forced.find(field));

    // Limits count the stored bytes: 64 Greek letters are 128 bytes of UTF-8.
    std::string omegas;
    // 64 letters of two bytes each make 128 bytes, one more than the 127 allowed, though the
    // number of characters is well below the limit.
    for (int i = 0; i < 64; ++i)
        omegas += "\xCE\xA9";
    WriteFile(m_dir / "long.toml", "product = \"" + omegas + "\"\ndestination = 'C:\\D'\nuninstaller = false\n");
    run = Zapack("build long.toml -o long.1");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("product: is 128 bytes long; the package holds at most 127")) << run.err;
}

// `zapack manifest`: the package manager's three YAML files, read back with
// Debian's YAML parser.
const char kPackageManagerManifest[] = R"(product = "MyApp"
version = "1.10.2"
company = "Acme Caf\u00e9"
copyright = "(c) Acme"
destination = '%PROGRAM%\MyApp'
uninstaller = false
[[file]]
source = "app.exe"
target = '%MAINDIR%\APP.EXE'
[package_manager]
identifier = "Acme.MyApp"
installer_url = "https://example.com/MyApp-1.10.2.exe"
licence = "Proprietary"
short_description = "An application: with \"quotes\" and a colon"
)";

// Checks the files as the package manager's schema 1.10.0 requires them and
// prints "ok", or what is wrong.
const char kYamlCheck[] = R"(import hashlib, sys, yaml
out, installer = sys.argv[1], sys.argv[2]
def load(name):
    with open(out + "/" + name, encoding="utf-8") as f:
        return yaml.safe_load(f)
v = load("Acme.MyApp.yaml")
i = load("Acme.MyApp.installer.yaml")
l = load("Acme.MyApp.locale.en-US.yaml")
problems = []
def need(doc, name, keys):
    for k in keys:
        if k not in doc or doc[k] in (None, ""):
            problems.append(name + " lacks " + k)
need(v, "version", ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"])
need(i, "installer", ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion",
                      "InstallerType", "InstallerSwitches", "ExpectedReturnCodes", "InstallerSuccessCodes", "Scope",
                      "ProductCode", "AppsAndFeaturesEntries"])
need(l, "defaultLocale", ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                          "License", "ShortDescription", "ManifestType", "ManifestVersion"])
for doc, kind in ((v, "version"), (i, "installer"), (l, "defaultLocale")):
    if doc.get("ManifestType") != kind or doc.get("ManifestVersion") != "1.10.0":
        problems.append(kind + ": type or version " + repr((doc.get("ManifestType"), doc.get("ManifestVersion"))))
    if doc.get("PackageIdentifier") != "Acme.MyApp" or doc.get("PackageVersion") != "1.10.2":
        problems.append(kind + ": identifier or version")
entry = i["Installers"][0]
for k in ("Architecture", "InstallerUrl", "InstallerSha256"):
    if k not in entry:
        problems.append("installer entry lacks " + k)
with open(installer, "rb") as f:
    sha = hashlib.sha256(f.read()).hexdigest().upper()
if entry.get("InstallerSha256") != sha:
    problems.append("sha256 %s is not the file's %s" % (entry.get("InstallerSha256"), sha))
expect = {"InstallerType": "exe", "Scope": "machine", "ProductCode": "MyApp"}
for k, want in expect.items():
    if i.get(k) != want:
        problems.append("%s is %r" % (k, i.get(k)))
sw = i["InstallerSwitches"]
want = {"Silent": "/S", "SilentWithProgress": "/S /PROGRESS", "InstallLocation": '"/D=<INSTALLPATH>"',
        "Log": '"/LOG=<LOGPATH>"'}
if sw != want:
    problems.append("switches %r" % sw)
codes = {c["InstallerReturnCode"]: c["ReturnResponse"] for c in i["ExpectedReturnCodes"]}
want = {1: "contactSupport", 2: "invalidParameter", 4: "invalidParameter", 5: "invalidParameter",
        6: "contactSupport", 7: "diskFull", 8: "fileInUse", 9: "rebootRequiredToFinish", 10: "cancelledByUser",
        11: "cancelledByUser", 12: "downgrade", 13: "alreadyInstalled"}
if codes != want or i["InstallerSuccessCodes"] != [3]:
    problems.append("codes %r %r" % (codes, i["InstallerSuccessCodes"]))
arp = i["AppsAndFeaturesEntries"][0]
if (arp.get("DisplayName"), arp.get("DisplayVersion"), arp.get("Publisher")) != ("MyApp 1.10.2", "1.10.2", "Acme Caf\u00e9"):
    problems.append("entry %r" % arp)
if entry.get("InstallerUrl") != "https://example.com/MyApp-1.10.2.exe" or entry.get("Architecture") != "x86":
    problems.append("entry %r" % entry)
if (l["Publisher"], l["PackageName"], l["License"], l["ShortDescription"]) != (
        "Acme Caf\u00e9", "MyApp", "Proprietary", 'An application: with "quotes" and a colon'):
    problems.append("locale %r" % l)
print("\n".join(problems) if problems else "ok")
)";

// Builds a package, writes the YAML files for it and has a Python script parse and check them, so
// the test does not depend on how the YAML is laid out. It needs python3 with its yaml module.
TEST_F(ZapackTest, ManifestWritesThePackageManagersYamlFiles)
{
    WriteFile(m_dir / "app.toml", kPackageManagerManifest);
    WriteFile(m_dir / "app.exe", "MZ application");
    WriteFile(m_dir / "check.py", kYamlCheck);
    ASSERT_EQ(0, Zapack("build app.toml -o install.1").status);
    const Result run = Zapack("manifest app.toml --installer install.1 -o out");
    ASSERT_EQ(0, run.status) << run.err;
    // The three paths are printed in a fixed order, relative to the working directory, with the
    // identifier as the stem of each name.
    EXPECT_EQ("out/Acme.MyApp.yaml\nout/Acme.MyApp.installer.yaml\nout/Acme.MyApp.locale.en-US.yaml\n", run.out);
    const std::string command = "cd '" + m_dir.string() + "' && python3 check.py out install.1 >check.txt 2>&1";
    // The script ends with status 0 even when it finds problems, as it prints them; a status other
    // than 0 means that it could not run or met a missing key. The text "ok" below is the real
    // verdict.
    ASSERT_EQ(0, system(command.c_str())) << ReadFile(m_dir / "check.txt");
    EXPECT_EQ("ok\n", ReadFile(m_dir / "check.txt"));

    // The command line takes the place of the table's keys.
    const Result given = Zapack("manifest app.toml --installer install.1 -o given --identifier Other.Name "
                                "--locale de-DE --installer-url http://example.org/s.exe");
    ASSERT_EQ(0, given.status) << given.err;
    // The identifier from the command line must reach the file names as well as the contents, and
    // the locale the name of the third file.
    const std::string installer = ReadFile(m_dir / "given/Other.Name.installer.yaml");
    EXPECT_NE(std::string::npos, installer.find("PackageIdentifier: \"Other.Name\"\n")) << installer;
    EXPECT_NE(std::string::npos, installer.find("InstallerUrl: \"http://example.org/s.exe\"\n")) << installer;
    EXPECT_TRUE(fs::exists(m_dir / "given/Other.Name.locale.de-DE.yaml"));
}

TEST_F(ZapackTest, ManifestIsRefusedWithoutWhatThePackageManagerRequires)
{
    WriteFile(m_dir / "app.exe", "MZ application");
    // The installer is read for its hash and not opened as a package, so any bytes will do.
    WriteFile(m_dir / "install.1", "any installer");
    const std::string manifest = kPackageManagerManifest;
    // Takes out the whole line that begins with the text, its line end included. The inner check
    // catches a case that names a key no longer in the manifest, which would otherwise test
    // nothing.
    auto without = [&](const std::string& line) {
        std::string text = manifest;
        const size_t at = text.find(line);
        EXPECT_NE(std::string::npos, at) << line;
        return text.erase(at, text.find('\n', at) + 1 - at);
    };
    // Replaces the line's text but keeps its line end, so the replacement may itself hold several
    // lines, as the case with both licence and license does.
    auto with = [&](const std::string& line, const std::string& replacement) {
        std::string text = manifest;
        const size_t at = text.find(line);
        return text.replace(at, text.find('\n', at) - at, replacement);
    };
    const struct
    {
        // Holds __LINE__, so the trace of a failing case points at its row in the table.
        int line;
        std::string text;
        std::string arguments;
        std::string says;
    } cases[] = {
        {__LINE__, without("identifier ="), "", "missing the package identifier"},
        {__LINE__, without("installer_url ="), "", "missing the installer's download address"},
        {__LINE__, without("licence ="), "", "missing the licence's name"},
        {__LINE__, without("short_description ="), "", "missing a short description"},
        {__LINE__, without("version ="), "", "missing the product's version"},
        {__LINE__, without("company ="), "", "missing the publisher"},
        {__LINE__, with("identifier =", "identifier = \"AcmeMyApp\""), "", "is not of the form Publisher.Package"},
        {__LINE__, with("identifier =", "identifier = \"Acme.My App\""), "", "is not of the form Publisher.Package"},
        {__LINE__, manifest, "--identifier Acme..App", "is not of the form Publisher.Package"},
        {__LINE__, with("installer_url =", "installer_url = \"ftp://example.com/a.exe\""), "", "no http:// or https:// URL"},
        {__LINE__, manifest, "--locale ../x", "is no language tag"},
        {__LINE__, "package_manager = 1\n" + manifest.substr(0, manifest.find("[package_manager]")), "",
         "package_manager: must be a table"},
        {__LINE__, with("licence =", "licence = \"MIT\"\nlicense = \"MIT\""), "", "unknown key (did you mean licence?)"},
    };
    // Each case rewrites app.toml and asks for the same directory `out`. That it does not exist
    // afterwards shows that all checks come before the first write; the run that does create it
    // follows the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        WriteFile(m_dir / "app.toml", c.text);
        const Result run = Zapack("manifest app.toml --installer install.1 -o out " + c.arguments);
        EXPECT_EQ(1, run.status);
        EXPECT_NE(std::string::npos, run.err.find(c.says)) << run.err;
        EXPECT_FALSE(fs::exists(m_dir / "out"));
    }
    // A missing key may come from the command line instead.
    WriteFile(m_dir / "app.toml", without("licence ="));
    EXPECT_EQ(0, Zapack("manifest app.toml --installer install.1 -o out --licence MIT").status);
    EXPECT_NE(std::string::npos, ReadFile(m_dir / "out/Acme.MyApp.locale.en-US.yaml").find("License: \"MIT\"\n"));
    // And the installer must be there to be hashed.
    EXPECT_EQ(1, Zapack("manifest app.toml --installer nothing.exe -o none --licence MIT").status);
    // The hash goes into one of the files, so an installer that cannot be read must stop the run
    // before the directory is made.
    EXPECT_FALSE(fs::exists(m_dir / "none"));
}
