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
#include <sstream>
#include <string>
#include <vector>

#include "package/Constants.h"
#include "package/FieldReader.h"
#include "package/ProjectRecord.h"
#include "tools/zapack/Builder.h"
#include "tools/zapack/PackageWriter.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

uint32_t U32(const std::string& bytes, size_t at)
{
    return zapack::GetU32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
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
    EXPECT_EQ(package.size(), at);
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
                             "package sound"})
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
    ASSERT_EQ(stub.size() + bare.size() + 4, exe.size());
    EXPECT_EQ(stub, exe.substr(0, stub.size()));
    EXPECT_EQ(bare, exe.substr(stub.size(), bare.size()));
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
