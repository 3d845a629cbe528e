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
#include <string>
#include <vector>

#include "package/CheckBlock.h"
#include "package/Constants.h"
#include "package/FieldReader.h"
#include "package/ProjectRecord.h"
#include "tests/common/FileBytes.h"
#include "tools/zapack/Builder.h"
#include "tools/zapack/CheckBlockWriter.h"
#include "tools/zapack/PackageWriter.h"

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

uint32_t U32(const std::string& bytes, size_t at)
{
    return zapack::GetU32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

// Where the bodies of a package begin: the record loader leaves its stream
// there. 0 when the record does not load.
size_t FirstBody(const fs::path& package)
{
    CProjectRecord record;
    record.AttachPackage(fopen(package.c_str(), "rb"));
    if (record.LoadProject() != 1)
        return 0;
    return static_cast<size_t>(ftell(record.m_package));
}

// The check block at `at`, from the package's start `start` on: its length
// and the CRC-32 (zlib's, the standard one) of the package before it.
uint32_t ExpectCheckBlock(const std::string& bytes, size_t start, size_t at)
{
    EXPECT_LE(at + kCheckBlockMin, bytes.size());
    if (at + kCheckBlockMin > bytes.size())
        return 0;
    EXPECT_EQ(std::string(kCheckMagic, 8), bytes.substr(at, 8));
    const uint32_t length = U32(bytes, at + 8);
    EXPECT_GE(length, kCheckBlockMin);
    EXPECT_LE(length, kCheckBlockMax);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + start), static_cast<uInt>(at - start));
    EXPECT_EQ(crc, U32(bytes, at + 12));
    EXPECT_EQ(at - start, U32(bytes, at + 16));
    EXPECT_EQ(0u, U32(bytes, at + 20));
    EXPECT_EQ(std::string(length - 32, '\0'), bytes.substr(at + 24, length - 32));
    EXPECT_EQ(length, U32(bytes, at + length - 8));
    EXPECT_EQ("ONDX", bytes.substr(at + length - 4, 4));
    return length;
}

struct Result
{
    int status;
    std::string out, err;
};

std::string Inflate(const std::string& stream)
{
    z_stream z{};
    EXPECT_EQ(Z_OK, inflateInit(&z));
    std::string out;
    std::vector<char> buffer(1 << 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (rc == Z_OK);
    EXPECT_EQ(Z_STREAM_END, rc);
    EXPECT_EQ(0u, z.avail_in);
    inflateEnd(&z);
    return out;
}

class ZapackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zapack-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs zapack with the arguments (in m_dir) and the environment settings given.
    Result Zapack(const std::string& arguments, const std::string& environment = "SOURCE_DATE_EPOCH=1700000000")
    {
        std::string command = "cd '" + m_dir.string() + "' && env " + environment + " '" ZAPACK_PATH "' " +
                              arguments + " >out.txt 2>err.txt";
        int status = system(command.c_str());
        Result run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(m_dir / "out.txt"), ReadFile(m_dir / "err.txt")};
        fs::remove(m_dir / "out.txt");
        fs::remove(m_dir / "err.txt");
        return run;
    }

    // Files other than the inputs written so far.
    std::vector<std::string> Listing()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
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

class RoundTripTest : public ZapackTest
{
protected:
    void SetUp() override
    {
        ZapackTest::SetUp();
        WriteFile(m_dir / "m.toml", kFullManifest);
        // A UTF-8 readme with LF ends; the licence already has CR LF.
        WriteFile(m_dir / "texts/README.txt", "Hello\nCaf\xC3\xA9 \xE2\x82\xAC\n\nend");
        WriteFile(m_dir / "texts/LICENSE.txt", "Terms\r\nagreed\r\n");
        m_app = std::string(300000, 'a') + "tail";
        for (int i = 0; i < 70000; ++i)
            m_app[i * 3] = static_cast<char>(i * 7);
        WriteFile(m_dir / "bin/app.exe", m_app);
        WriteFile(m_dir / "bin/b.dll", "bee");
        WriteFile(m_dir / "bin/a.dll", "ay");
        WriteFile(m_dir / "bin/notes.txt", "not a dll");
        WriteFile(m_dir / "docs/readme.txt", "docs");
        WriteFile(m_dir / "docs/sub/deep.txt", "deep");
        WriteFile(m_dir / "docs/Z.txt", "zed");
        WriteFile(m_dir / "zaprem.exe", "MZ uninstaller");
        WriteFile(m_dir / "stub.exe", "MZ stub program bytes");
    }

    std::string m_app;
};

TEST_F(RoundTripTest, EveryFieldRowObjectAndBody)
{
    Result run = Zapack("build m.toml -o out.1");
    ASSERT_EQ(0, run.status) << run.err;
    const std::string package = ReadFile(m_dir / "out.1");

    CProjectRecord record;
    record.m_programFilesDir = "C:\\Program Files";
    record.AttachPackage(fopen((m_dir / "out.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    EXPECT_STREQ("MyApp", record.m_product);
    EXPECT_STREQ("1.0", record.m_version);
    EXPECT_STREQ("Acme Caf\xE9", record.m_company);
    EXPECT_STREQ("\xA9 2024 Acme", record.m_copyright);
    EXPECT_STREQ("C:\\Program Files\\MyApp", record.m_destDir);
    EXPECT_EQ(1, record.m_showReadme);
    EXPECT_EQ(1, record.m_showLicense);
    EXPECT_EQ(1, record.m_installUninstaller);
    EXPECT_EQ(1, record.m_askPassword);
    EXPECT_EQ(StringCrc32("secret", kPasswordCheckStart), record.m_passwordCheck);
    EXPECT_STREQ("early", record.m_runEntryEarly);
    EXPECT_STREQ("%MAINDIR%\\APP.EXE /first", record.m_runEntryLate);

    // Rows in manifest order; a tree and a pattern give one sorted row per file.
    const std::vector<std::string> rows = {
        "01%MAINDIR%\\APP.EXE", "1 %MAINDIR%\\DATA", "03%MAINDIR%\\docs\\Z.txt", "03%MAINDIR%\\docs\\readme.txt",
        "03%MAINDIR%\\docs\\sub\\deep.txt", "02%SYSTEM%\\a.dll", "02%SYSTEM%\\b.dll",
    };
    ASSERT_EQ(static_cast<int>(rows.size()), record.m_files.GetSize());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_STREQ(rows[i].c_str(), record.m_files[static_cast<int>(i)]) << i;
    const std::vector<std::string> sources = {"bin/app.exe", "docs/Z.txt", "docs/readme.txt", "docs/sub/deep.txt",
                                              "bin/a.dll", "bin/b.dll"};

    ASSERT_EQ(3, record.m_objectClasses.GetSize());
    EXPECT_STREQ("WPFolder", record.m_objectClasses[0]);
    EXPECT_STREQ("OBJECTID=<MYAPP>", record.m_objectIds[0]);
    EXPECT_STREQ("MyApp", record.m_objectTitles[0]);
    EXPECT_STREQ("WPProgram", record.m_objectClasses[1]);
    EXPECT_STREQ("MyApp", record.m_objectLocations[1]);
    EXPECT_STREQ("%MAINDIR%\\APP.EXE", record.m_objectPaths[1]);
    EXPECT_STREQ("/run", record.m_objectIds[1]);
    EXPECT_STREQ("%MAINDIR%", record.m_objectWorkDirs[1]);
    EXPECT_STREQ("Read me", record.m_objectTitles[2]);
    EXPECT_STREQ("MyApp", record.m_objectLocations[2]);
    EXPECT_STREQ("%MAINDIR%\\docs\\readme.txt", record.m_objectIds[2]);
    EXPECT_STREQ("", record.m_objectWorkDirs[2]);

    // Bodies, in order, right behind the record.
    size_t at = static_cast<size_t>(ftell(record.m_package));
    auto stored = [&](const std::string& expected, const char* what) {
        uint32_t n = U32(package, at);
        EXPECT_EQ(expected, package.substr(at + 4, n)) << what;
        at += 4 + n;
    };
    stored("Hello\r\nCaf\xE9 \x80\r\n\r\nend", "readme");
    stored("Terms\r\nagreed\r\n", "licence");
    uint16_t date, time;
    zapack::DosStamp(2023, 11, 14, 22, 13, 20, &date, &time);
    for (const std::string& source : sources) {
        uint32_t n = U32(package, at);
        EXPECT_EQ(date, U32(package, at + 4) & 0xFFFF) << source;
        EXPECT_EQ(time, U32(package, at + 4) >> 16) << source;
        EXPECT_EQ(ReadFile(m_dir / source), Inflate(package.substr(at + 8, n))) << source;
        at += 8 + n;
    }
    stored("MZ uninstaller", "uninstaller");
    // Then the check block, which ends the package.
    EXPECT_EQ(package.size(), at + ExpectCheckBlock(package, 0, at));
}

TEST_F(RoundTripTest, ListPrintsTheRecordAndChecksEveryBody)
{
    ASSERT_EQ(0, Zapack("build m.toml -o out.1").status);
    Result run = Zapack("list out.1");
    ASSERT_EQ(0, run.status) << run.err;
    for (const char* line : {"product        \"MyApp\"", "company        \"Acme Caf\xC3\xA9\"",
                             "destination    \"%PROGRAM%\\MyApp\"", "files          7",
                             "  1     folder                 \"%MAINDIR%\\DATA\"",
                             "  0     file     if-newer      \"%MAINDIR%\\APP.EXE\"",
                             "objects        3", "password       1, check value 0x", "(matches)",
                             "2023-11-14 22:13:20, 300004 bytes inflated, Adler-32 good", "uninstaller                    stored      14 bytes",
                             "check block    @", ", 32 bytes: CRC-32 0x", "(matches)\nend", "package sound"})
        EXPECT_NE(std::string::npos, run.out.find(line)) << line << "\n" << run.out;
}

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
    const size_t padding = (8 - (stub.size() + bare.size() + 4) % 8) % 8;
    ASSERT_EQ(stub.size() + bare.size() + padding + 4, exe.size());
    EXPECT_EQ(0u, exe.size() % 8);
    EXPECT_EQ(stub, exe.substr(0, stub.size()));
    EXPECT_EQ(bare.substr(0, blockAt), exe.substr(stub.size(), blockAt));
    EXPECT_EQ(kCheckBlockMin + padding, ExpectCheckBlock(exe, stub.size(), stub.size() + blockAt));
    EXPECT_EQ(stub.size(), U32(exe, exe.size() - 4));

    CProjectRecord record;
    fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    ASSERT_EQ(1, record.OpenPackage("setup.exe"));
    EXPECT_EQ(1, record.LoadProject());
    fs::current_path(previous);
    EXPECT_STREQ("MyApp", record.m_product);

    run = Zapack("list setup.exe");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("installer, package at byte 21")) << run.out;

    // A name ending in .exe takes the default stub, which ZAPACK_STUB names.
    run = Zapack("build m.toml -o OTHER.EXE", "SOURCE_DATE_EPOCH=1700000000 ZAPACK_STUB=stub.exe");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(exe, ReadFile(m_dir / "OTHER.EXE"));
}

TEST_F(RoundTripTest, UninstallerComesFromTheManifestOrTheCommandLine)
{
    WriteFile(m_dir / "other.exe", "MZ other uninstaller");
    WriteFile(m_dir / "default.exe", "MZ default uninstaller");
    // The uninstaller is the last body.
    auto body = [&](const char* name, const std::string& expected) {
        const std::string package = ReadFile(m_dir / name);
        CProjectRecord record;
        record.AttachPackage(fopen((m_dir / name).c_str(), "rb"));
        ASSERT_EQ(1, record.LoadProject());
        ASSERT_EQ(1, record.m_installUninstaller);
        const size_t at = package.size() - kCheckBlockMin - expected.size() - 4;
        EXPECT_EQ(expected.size(), U32(package, at)) << name;
        EXPECT_EQ(expected, package.substr(at + 4, expected.size())) << name;
    };
    ASSERT_EQ(0, Zapack("build m.toml -o a.1 --uninstaller other.exe").status);
    body("a.1", "MZ other uninstaller");

    std::string manifest = kFullManifest;
    const std::string named = "uninstaller = \"zaprem.exe\"";
    manifest.replace(manifest.find(named), named.size(), "uninstaller = true");
    WriteFile(m_dir / "m.toml", manifest);
    Result run = Zapack("build m.toml -o b.1", "SOURCE_DATE_EPOCH=1 ZAPACK_ZAPREM=default.exe");
    ASSERT_EQ(0, run.status) << run.err;
    body("b.1", "MZ default uninstaller");

    manifest.replace(manifest.find("uninstaller = true"), 18, "uninstaller = false");
    WriteFile(m_dir / "m.toml", manifest);
    ASSERT_EQ(0, Zapack("build m.toml -o c.1").status);
    CProjectRecord record;
    record.AttachPackage(fopen((m_dir / "c.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    EXPECT_EQ(0, record.m_installUninstaller);
    EXPECT_EQ(0, Zapack("list c.1").status);
}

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

TEST_F(RoundTripTest, StampIsTheLocalLastWriteTime)
{
    // 2021-06-15 10:20:31 in a zone three hours east of UTC (no zone files needed);
    // seconds count in pairs.
    WriteFile(m_dir / "one.toml", "product = \"P\"\ndestination = 'D'\n[[file]]\nsource = \"bin/a.dll\"\ntarget = 'X'\n");
    setenv("TZ", "XYZ-3", 1);
    tzset();
    struct tm tm{};
    tm.tm_year = 121; tm.tm_mon = 5; tm.tm_mday = 15; tm.tm_hour = 10; tm.tm_min = 20; tm.tm_sec = 31;
    tm.tm_isdst = -1;
    time_t when = mktime(&tm);
    unsetenv("TZ");
    tzset();
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(0, utimes((m_dir / "bin/a.dll").c_str(), times));

    ASSERT_EQ(0, Zapack("build one.toml -o one.1", "TZ=XYZ-3").status);
    const std::string package = ReadFile(m_dir / "one.1");
    uint16_t date, time;
    zapack::DosStamp(2021, 6, 15, 10, 20, 30, &date, &time);
    // The only body is the last 8 + n bytes.
    CProjectRecord record;
    record.AttachPackage(fopen((m_dir / "one.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    size_t at = static_cast<size_t>(ftell(record.m_package));
    EXPECT_EQ(date, U32(package, at + 4) & 0xFFFF);
    EXPECT_EQ(time, U32(package, at + 4) >> 16);
}

}  // namespace

namespace {

// Bad manifests: one message naming the manifest, the line and the key, exit
// status 1, and no output (not even a temporary file).
TEST_F(ZapackTest, BadInputIsRefusedWithoutOutput)
{
    WriteFile(m_dir / "app.exe", "program");
    WriteFile(m_dir / "dir/x.txt", "x");
    WriteFile(m_dir / "text.txt", "not a program");
    const std::string head = "product = \"P\"\ndestination = 'D'\n";
    const std::string file = "[[file]]\nsource = \"app.exe\"\ntarget = 'T'\n";
    struct Case { std::string manifest; std::string expected; std::string arguments = ""; } cases[] = {
        {head + "[[file]]\nsource = \"missing.exe\"\ntarget = 'T'\n", "m.toml:4: file[0].source: cannot read missing.exe"},
        {head + "license = \"text.txt\"\n", "m.toml:3: license: unknown key (did you mean licence?)"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = 'T'\nmode = \"sometimes\"\n",
         "m.toml:6: file[0].mode: unknown mode \"sometimes\""},
        {head + file + "colour = 1\n", "m.toml:6: file[0].colour: unknown key"},
        {"destination = 'D'\n", "m.toml:1: product: missing"},
        {"product = \"" + std::string(128, 'p') + "\"\ndestination = 'D'\n", "m.toml:1: product: is 128 bytes long; the package holds at most 127"},
        {head + "company = \"" + std::string(512, 'c') + "\"\n", "m.toml:3: company: is 512 bytes long; the package holds at most 511"},
        {head + "[[file]]\nsource = \"app.exe\"\ntarget = '" + std::string(510, 't') + "'\n", "m.toml:5: file[0].target: is 510 bytes long; the package holds at most 509"},
        {head + "[[menu_folder]]\nid = \"" + std::string(503, 'i') + "\"\ntitle = \"T\"\n", "m.toml:4: menu_folder[0].id: is 503 bytes long; the package holds at most 502"},
        {head + "copyright = \"\u2713 done\"\n", "m.toml:3: copyright: contains U+2713, which Windows-1252 cannot represent"},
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
        {head + "password = \"\"\n", "m.toml:3: password: must not be empty"},
        {head + "password = \"" + std::string(128, 'p') + "\"\n", "m.toml:3: password: is 128 bytes long; the package holds at most 127"},
        {head + "product = \"again\"\n", "m.toml:3: "},
        {head + "readme = \"missing.txt\"\n", "m.toml:3: readme: cannot read missing.txt"},
        {head + "uninstaller = true\n", "m.toml:3: uninstaller: the default uninstaller /nonexistent/zaprem.exe does not exist"},
        {head + "version = 1.0\n", "m.toml:3: version: must be a text"},
        {head + "[file]\nsource = \"app.exe\"\n", "m.toml:3: file: must be written as [[file]] tables"},
        {head + file, "stub text.txt: not a Windows program (it does not begin with MZ)", "--stub text.txt"},
        {head + file, "stub absent.exe: cannot read", "-o x.exe"},
    };
    const std::vector<std::string> before = {"app.exe", "dir", "m.toml", "text.txt"};
    for (const Case& c : cases) {
        WriteFile(m_dir / "m.toml", c.manifest);
        std::string arguments = "build m.toml " + (c.arguments.empty() ? std::string("-o out.1") : c.arguments);
        Result run = Zapack(arguments, "ZAPACK_ZAPREM=/nonexistent/zaprem.exe ZAPACK_STUB=absent.exe");
        EXPECT_EQ(1, run.status) << c.expected;
        EXPECT_EQ(0u, run.err.find("zapack: " + c.expected)) << run.err;
        EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
        EXPECT_EQ(before, Listing()) << c.expected;
    }
}

TEST_F(ZapackTest, PackagePastTheAddressableSizeIsRefused)
{
    // The real limit is 4 GiB; the builder takes a lower one so that the
    // refusal can be seen without writing gigabytes.
    WriteFile(m_dir / "noise.bin", std::string(100000, 'n'));
    zapack::BuildInput input;
    input.record.product = "P";
    input.record.files = {{1, "X", 0}};
    input.fileSources = {{m_dir / "noise.bin", "m.toml:5: file[0].source"}};
    input.compression = 0;
    zapack::BuildOptions options;
    options.output = m_dir / "out.1";
    options.sizeLimit = 50000;
    std::string error;
    EXPECT_FALSE(zapack::BuildPackage(input, options, error));
    EXPECT_EQ("the package would pass 4 GiB, more than the format can address", error);
    EXPECT_EQ((std::vector<std::string>{"noise.bin"}), Listing());

    options.sizeLimit = 200000;
    EXPECT_TRUE(zapack::BuildPackage(input, options, error)) << error;
}

TEST_F(ZapackTest, TextBodiesConvertAcrossReadChunks)
{
    // Two-byte characters and line ends fall on every chunk boundary.
    std::string utf8, expected;
    for (int i = 0; i < 70000; ++i) {
        utf8 += (i % 3 == 0) ? "\xC3\xA9\n" : (i % 3 == 1) ? "\r\n" : "\xE2\x82\xAC";
        expected += (i % 3 == 0) ? "\xE9\r\n" : (i % 3 == 1) ? "\r\n" : "\x80";
    }
    WriteFile(m_dir / "README.txt", "\xEF\xBB\xBF" + utf8);
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'D'\nreadme = \"README.txt\"\n");
    ASSERT_EQ(0, Zapack("build m.toml").status);
    CProjectRecord record;
    record.AttachPackage(fopen((m_dir / "install.1").c_str(), "rb"));
    ASSERT_EQ(1, record.LoadProject());
    const std::string package = ReadFile(m_dir / "install.1");
    size_t at = static_cast<size_t>(ftell(record.m_package));
    ASSERT_EQ(expected.size(), U32(package, at));
    EXPECT_TRUE(expected == package.substr(at + 4, expected.size()));
    EXPECT_EQ(package.size(), at + 4 + expected.size() + kCheckBlockMin);

    // Bytes that are no UTF-8 are refused with their line, unless the
    // manifest says the texts are Windows-1252 already.
    WriteFile(m_dir / "README.txt", "one\ntwo \xE9\n");
    Result run = Zapack("build m.toml -o bad.1");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("m.toml:3: readme: ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("line 2 is not valid UTF-8")) << run.err;
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'D'\nreadme = \"README.txt\"\ntext_encoding = \"windows-1252\"\n");
    ASSERT_EQ(0, Zapack("build m.toml -o good.1").status);
    EXPECT_NE(std::string::npos, ReadFile(m_dir / "good.1").find("one\r\ntwo \xE9\r\n"));
}

// Damage `zapack list` must find, with the byte offset it names.
TEST_F(ZapackTest, ListNamesTheOffsetOfDamage)
{
    WriteFile(m_dir / "a.txt", std::string(5000, 'a') + "end");
    WriteFile(m_dir / "z.exe", "MZ un");
    WriteFile(m_dir / "stub.exe", "MZ stub");
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'D'\nuninstaller = \"z.exe\"\n"
                                "[[file]]\nsource = \"a.txt\"\ntarget = 'A'\n");
    ASSERT_EQ(0, Zapack("build m.toml -o good.1").status);
    ASSERT_EQ(0, Zapack("build m.toml -o good.exe --stub stub.exe").status);
    const std::string good = ReadFile(m_dir / "good.1");
    const size_t body = FirstBody(m_dir / "good.1");
    ASSERT_GT(body, 0u);
    const size_t length = U32(good, body);
    const size_t uninstaller = body + 8 + length;
    const size_t blockAt = uninstaller + 4 + 5;
    ASSERT_EQ(good.size(), blockAt + kCheckBlockMin);

    auto flip = [&](size_t at) { std::string b = good; b[at] = static_cast<char>(b[at] ^ 0x40); return b; };
    struct Case { std::string bytes; std::string expected; } cases[] = {
        {good.substr(0, 12), "damaged at byte offset 10: the file ends inside the length of the version"},
        {good.substr(0, 17), "damaged at byte offset 15: the file ends inside the length of the company"},
        {flip(body - 1), "damaged at byte offset " + std::to_string(body - 4) + ": stored checksum"},
        {flip(body + 8 + length - 2), "damaged at byte offset " + std::to_string(body) + ": the body of \"A\" does not inflate (zlib: incorrect data check"},
        {good.substr(0, body + 20), "damaged at byte offset " + std::to_string(body) + ": the body of \"A\" (" + std::to_string(length) + " bytes) runs past the end"},
        {good.substr(0, uninstaller + 4), "damaged at byte offset " + std::to_string(uninstaller) + ": the uninstaller (5 bytes) runs past the end"},
        {good + "xx", "damaged at byte offset " + std::to_string(blockAt) + ": the 34 bytes behind the last body are not a check block"},
        {good.substr(0, blockAt) + "xx", "damaged at byte offset " + std::to_string(blockAt) + ": 2 bytes follow the last body"},
        {good.substr(0, good.size() - 1), "damaged at byte offset " + std::to_string(blockAt) + ": 31 bytes follow the last body"},
        {flip(uninstaller + 6), "damaged at byte offset " + std::to_string(blockAt) + ": the check block's CRC-32 0x"},
        {flip(blockAt + 12), "damaged at byte offset " + std::to_string(blockAt) + ": the check block's CRC-32 0x"},
        {flip(blockAt + 16), "damaged at byte offset " + std::to_string(blockAt) + ": the check block covers"},
        {flip(blockAt + 8), "damaged at byte offset " + std::to_string(blockAt) + ": the 32 bytes behind the last body are not a check block"},
        {flip(blockAt + 3), "damaged at byte offset " + std::to_string(blockAt) + ": the 32 bytes behind the last body are not a check block"},
        // The uninstaller's length grown by the block's: its body swallows the block.
        {[&] { std::string b = good; b[uninstaller] = static_cast<char>(b[uninstaller] + kCheckBlockMin); return b; }(),
         "damaged at byte offset " + std::to_string(blockAt) + ": the installer's check refuses the package: the last body runs into the check block"},
        {[&] { std::string b = good; b[4] = '\xFF'; b[5] = '\xFF'; b[6] = '\xFF'; b[7] = '\x7F'; return b; }(),
         "damaged at byte offset 4: the product claims 2147483647 bytes; at most 511 fit"},
    };
    for (const Case& c : cases) {
        WriteFile(m_dir / "bad.1", c.bytes);
        Result run = Zapack("list bad.1");
        EXPECT_EQ(1, run.status) << c.expected;
        EXPECT_EQ("zapack: bad.1: " + c.expected, run.err.substr(0, c.expected.size() + 15)) << run.err;
    }

    // An installer whose trailer points past its end.
    std::string exe = ReadFile(m_dir / "good.exe");
    ASSERT_EQ(0, Zapack("list good.exe").status);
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
    WriteFile(m_dir / "a.txt", "some text");
    WriteFile(m_dir / "z.exe", "MZ un");
    WriteFile(m_dir / "m.toml", "product = \"P\"\ndestination = 'D'\nuninstaller = \"z.exe\"\n"
                                "password = \"" + std::string(127, 'p') + "\"\n[[file]]\nsource = \"a.txt\"\ntarget = 'A'\n");
    ASSERT_EQ(0, Zapack("build m.toml -o good.1").status);
    const std::string good = ReadFile(m_dir / "good.1");
    const size_t body = FirstBody(m_dir / "good.1");
    ASSERT_GT(body, 0u);
    const size_t length = U32(good, body);
    // With a check block made afresh for the new bytes.
    std::string empty = good.substr(0, body) + std::string(4, '\0') + good.substr(body + 4, 4) +
                        good.substr(body + 8 + length, good.size() - kCheckBlockMin - body - 8 - length);
    empty += zapack::CheckBlockBytes(zapack::BytesCheckCrc(empty.data(), empty.size()), empty.size());
    WriteFile(m_dir / "empty.1", empty);

    Result run = Zapack("list empty.1");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("compressed  0 bytes")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("empty file")) << run.out;
}

TEST_F(ZapackTest, FixturesAreSound)
{
    for (const char* name : {"basic.1", "basic.exe", "minimal.1", "password.1", "large.1", "odd-rows.1",
                             "negative-counts.1"}) {
        Result run = Zapack(std::string("list ") + ONDRIX_FIXTURE_DIR "/" + name);
        EXPECT_EQ(0, run.status) << name << ": " << run.err;
    }
    Result run = Zapack("list " ONDRIX_FIXTURE_DIR "/bad-checksum.1");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("stored checksum")) << run.err;
}

TEST_F(ZapackTest, HelpAndVersion)
{
    Result run = Zapack("--version", "");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.out.find("zapack ")) << run.out;
    run = Zapack("build --help", "");
    EXPECT_EQ(0, run.status);
    for (const char* text : {"--stub", "--uninstaller", "ZAPACK_STUB", "ZAPACK_ZAPREM", "not encrypted", "SOURCE_DATE_EPOCH"})
        EXPECT_NE(std::string::npos, run.out.find(text)) << text << "\n" << run.out;
    run = Zapack("list --help", "");
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.out.find("byte offset")) << run.out;
}

}  // namespace
