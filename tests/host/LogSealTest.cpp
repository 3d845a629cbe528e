// The install log's seal: its check value, the installation that protects
// and registers it, and the uninstaller's checked read.
#include "EngineFixture.h"

#include "engine/InstallJournal.h"
#include "engine/InstallScope.h"
#include "engine/LogSeal.h"
#include "stub/FailureText.h"

namespace enginetest {
namespace {

using LogSeal = EngineTest;

// These texts depend on each other: the product key lies below the Uninstall key, and the command
// ends in kLog. The reader finds the check value through that command, so a change to one has to
// be made in the others.
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp";
const char kLog[] = "C:\\MyApp\\install.log";
const char kCommand[] = "C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log";
// A log as it lies on disk, with a carriage return and line feed after each line. The hash covers
// these bytes too.
const char kLogBytes[] = "Application MyApp 1.0\r\nCopyFile C:\\MyApp\\APP.EXE\r\nCreateFolder C:\\MyApp\r\n";

// Gives the digits as a string, or a text that can equal no digest, so that a failed hash shows up
// in a comparison instead of passing unnoticed.
std::string Check(const char* path)
{
    char check[kLogCheckSize];
    return HashLogFile(path, check) ? check : "<none>";
}

TEST_F(LogSeal, CheckValueIsTheSha256OfTheFileBytes)
{
    // The tests write files with forward slashes and hand the engine the same paths with
    // backslashes; both mean the same file.
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    const struct
    {
        // The lengths are chosen for the 64-byte blocks of SHA-256. With 56 bytes, the padding
        // byte and the 8-byte length make 65, so a second block is needed. A million bytes are
        // exactly 15625 blocks, so the padding gets a block of its own.
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the block it ends in.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        WriteFile("C:/MyApp/install.log", c.bytes);
        EXPECT_EQ(c.digest, Check(kLog)) << c.bytes.size() << " bytes";
    }
    EXPECT_EQ("<none>", Check("C:\\MyApp\\missing.log"));
    // The log still exists and could be hashed a moment ago, so the failure can come only from the
    // hashing itself.
    fake::FailHashing();
    EXPECT_EQ("<none>", Check(kLog));
}

// The seal is made of the journal's rendering, the very bytes it writes:
// newest line first, every line feed (one inside a line too) as a text
// stream writes it.
TEST_F(LogSeal, CheckValueOfTheLinesIsThatOfTheFileWritten)
{
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    // Each inner list is one journal. The empty one must still give a file and a hash, and the
    // last one has a line feed inside a line, which has to be hashed as it is written.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"CreateFolder C:\\MyApp", "CopyFile C:\\MyApp\\APP.EXE", "Application MyApp 1.0"},
        {"Run early\nCopyFile C:\\Windows\\x", "Application MyApp 1.0"},
    };
    for (const auto& c : cases) {
        CInstallJournal journal;
        for (const std::string& line : c)
            journal.AddRead(line.c_str());
        ASSERT_EQ(1, journal.WriteLog("C:\\MyApp"));
        char check[kLogCheckSize] = "Overwrite Me";
        // If WriteLog and HashLog rendered even one byte differently, an untouched log would be
        // taken for a changed one at removal.
        ASSERT_EQ(1, journal.HashLog(check));
        EXPECT_EQ(Check(kLog), check) << c.size() << " lines";
    }
    CInstallJournal journal;
    // A journal with a line in it, so that the 0 below comes from the failed hash and not from
    // having nothing to hash.
    journal.Add(LogLine::Application, "MyApp", "1.0");
    char check[kLogCheckSize];
    fake::FailHashing();
    EXPECT_EQ(0, journal.HashLog(check));
}

// What zaprem's read makes of the log against a registry set up by the case.
struct Read
{
    // Tells only whether the log could be opened. A log that was opened can still be refused,
    // which is told by check.
    int opened = 0;
    LogCheck check = LogCheck::Unchecked;
    // Copied out of the CStringArray so that whole lists can be compared at once.
    std::vector<std::string> lines;
};

Read ReadChecked(const char* log = kLog)
{
    Read read;
    CStringArray lines;
    read.opened = ReadCheckedLog(log, lines, &read.check);
    read.lines = Lines(lines);
    return read;
}

// The lines of kLogBytes in file order, without their line ends.
const std::vector<std::string> kLines = {"Application MyApp 1.0", "CopyFile C:\\MyApp\\APP.EXE",
                                         "CreateFolder C:\\MyApp"};

TEST_F(LogSeal, ReadOfTheLogAsItsKeysCheckIt)
{
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    WriteFile("C:/MyApp/install.log", kLogBytes);
    const std::string sealed = Check(kLog);
    std::string changed = kLogBytes;
    // Byte 30 is the last letter of CopyFile, as the first line takes 23 bytes with its line end.
    // The flip turns e into d, so the log keeps its length and its number of lines and only the
    // hash can tell the difference.
    changed[30] ^= 1;

    struct Case
    {
        const char* name;
        // From the name of a product's key to its values. Several keys may name the same log, and
        // one matching check value is then enough.
        std::map<std::string, fake::Key> keys;   // below the Uninstall key
        std::string log;
        // Changed means a well-formed value that does not fit the log. Unverifiable means that no
        // comparison was possible, as with none or x, which are no hashes.
        LogCheck check;
    };
    // A command for another log. Its key must be passed over, so the check value 00 beside it has
    // no effect.
    const std::string other = "C:\\WINDOWS\\zaprem.exe C:\\Other\\install.log";
    const Case cases[] = {
        {"no key names it", {{"Other", {{"UninstallString", other}, {"InstallLogSHA256", "00"}}}}, changed,
         LogCheck::Unchecked},
        {"its key has no check value", {{"MyApp", {{"UninstallString", kCommand}}}}, changed, LogCheck::Unchecked},
        {"unchanged", {{"MyApp", {{"UninstallString", kCommand}, {"InstallLogSHA256", sealed}}}}, kLogBytes,
         LogCheck::Matches},
        {"upper-case digits", {{"MyApp", {{"UninstallString", kCommand}, {"InstallLogSHA256", ""}}}}, kLogBytes,
         LogCheck::Matches},
        {"one bit changed", {{"MyApp", {{"UninstallString", kCommand}, {"InstallLogSHA256", sealed}}}}, changed,
         LogCheck::Changed},
        {"one byte appended", {{"MyApp", {{"UninstallString", kCommand}, {"InstallLogSHA256", sealed}}}},
         std::string(kLogBytes) + "CopyFile C:\\WINDOWS\\SYSTEM\\X.DLL\r\n", LogCheck::Changed},
        {"named by the quiet command only",
         {{"MyApp", {{"QuietUninstallString", "C:\\WINDOWS\\zaprem.exe /S C:\\MyApp\\install.log"},
                     {"InstallLogSHA256", sealed}}}},
         changed, LogCheck::Changed},
        {"a check value that is no hash", {{"MyApp", {{"UninstallString", kCommand}, {"InstallLogSHA256", "none"}}}},
         kLogBytes, LogCheck::Unverifiable},
        {"a check value of one letter", {{"MyApp", {{"UninstallString", kCommand}, {"InstallLogSHA256", "x"}}}},
         kLogBytes, LogCheck::Unverifiable},
        {"two keys name it, one of an earlier installation",
         {{"Old", {{"UninstallString", kCommand}, {"InstallLogSHA256", std::string(64, '0')}}},
          {"MyApp", {{"UninstallString", kCommand}, {"InstallLogSHA256", sealed}}}},
         kLogBytes, LogCheck::Matches},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys left from the row before could name the same log and alter the verdict.
        fake::Reset();
        for (const auto& key : c.keys) {
            fake::Key values = key.second;
            // An empty check value in a row stands for the sealed digits in upper case, filled in
            // here. The count comes first because the index operator would add the value to keys
            // that are meant to have none.
            if (values.count("InstallLogSHA256") && values["InstallLogSHA256"].empty()) {
                for (char ch : sealed)
                    values["InstallLogSHA256"] += static_cast<char>(toupper(ch));
            }
            fake::Registry()[std::string(kUninstallKey) + "\\" + key.first] = values;
        }
        WriteFile("C:/MyApp/install.log", c.log);
        const Read read = ReadChecked();
        EXPECT_EQ(1, read.opened);
        EXPECT_EQ(static_cast<int>(c.check), static_cast<int>(read.check));
        // Lines are handed out only when no check value applies or when it matches. In the other
        // two cases the list stays empty, so a caller has nothing to carry out.
        const bool readLines = c.check == LogCheck::Unchecked || c.check == LogCheck::Matches;
        EXPECT_EQ(readLines, !read.lines.empty());
        // The unchecked rows read the altered bytes, so their lines differ from kLines.
        if (c.check == LogCheck::Matches)
            EXPECT_EQ(kLines, read.lines);
    }

    // A check value is there, but the log's hash cannot be made.
    fake::Reset();
    fake::Registry()[kProductKey] = {{"UninstallString", kCommand}, {"InstallLogSHA256", sealed}};
    WriteFile("C:/MyApp/install.log", kLogBytes);
    fake::FailHashing();
    Read read = ReadChecked();
    // Log and check value fit each other here, so the refusal is due to the failed hash alone. It
    // must not pass as unchecked, which would hand out the lines.
    EXPECT_EQ(static_cast<int>(LogCheck::Unverifiable), static_cast<int>(read.check));
    EXPECT_TRUE(read.lines.empty());
    // No log at all.
    read = ReadChecked("C:\\MyApp\\missing.log");
    EXPECT_EQ(0, read.opened);
}

// One installation of MyApp into C:\MyApp with a file row (and the uninstaller).
class SealRun : public EngineTest
{
protected:
    // Faults have to be set before this call, since the whole installation happens in it. The
    // outcome is not checked here; the tests look at the journal, the registry and the files.
    void Run(CProjectRecord& record, CInstallEngine& engine, int uninstaller = 1)
    {
        record.m_product = "MyApp";
        record.m_version = "1.0";
        record.m_windowsDir = "C:\\WINDOWS";
        record.m_installUninstaller = uninstaller;
        record.m_files.Add("00%MAINDIR%\\APP.EXE");
        // The bodies follow the order in which they are used, the file row's first and the
        // uninstaller's last. The second is there only when the record asks for an uninstaller.
        Attach(record, CompressedBody("application") + (uninstaller ? StoredBody("uninstaller") : ""));
        // The result is not checked because a test may run twice, and the folder then exists
        // already.
        mkdir("C:/WINDOWS", 0777);
        engine.RunInstallation("C:\\MyApp", nullptr, 0);
    }
    // The failures as the installer names them.
    std::vector<std::string> Failures(CInstallEngine& engine)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < engine.m_journal.GetFailureCount(); ++i) {
            CString text;
            // Kind and path of a failure are read by the same index and joined into one text,
            // which Named builds for the expected side.
            AppendFailure(text, engine.m_journal.GetFailureKind(i), engine.m_journal.GetFailurePath(i));
            texts.push_back(static_cast<const char*>(text));
        }
        return texts;
    }
    static std::string Named(const char* path, InstallFailure kind)
    {
        return path + std::string(FailureSuffix(kind));
    }
};

TEST_F(SealRun, TheInstalledLogIsProtectedAndMatchesItsKey)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    Run(record, engine);
    EXPECT_EQ(std::vector<std::string>{}, Failures(engine));
    // The list has one entry, so the log is protected and the installed program is not.
    EXPECT_EQ(std::vector<std::string>{kLog}, fake::ProtectedFiles());
    // The registered value was made during the run, while Check hashes the file now. They agree
    // only if nothing was written to the log afterwards.
    EXPECT_EQ(Check(kLog), fake::Registry()[kProductKey]["InstallLogSHA256"]);
    const Read read = ReadChecked();
    EXPECT_EQ(static_cast<int>(LogCheck::Matches), static_cast<int>(read.check));
    // at throws on an empty list, so a refused log fails the test cleanly.
    EXPECT_EQ("Application MyApp 1.0", read.lines.at(0));
}

TEST_F(SealRun, WithoutTheUninstallerTheLogIsProtectedAndNoKeyIsMade)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    Run(record, engine, 0);
    EXPECT_EQ(std::vector<std::string>{}, Failures(engine));
    EXPECT_EQ(std::vector<std::string>{kLog}, fake::ProtectedFiles());
    EXPECT_TRUE(fake::Registry().empty());
}

TEST_F(SealRun, ProtectionThatFailsIsNamedAndTheRunGoesOn)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    fake::FailProtection(kLog);
    Run(record, engine);
    EXPECT_EQ(std::vector<std::string>{Named(kLog, InstallFailure::Unprotected)}, Failures(engine));
    EXPECT_EQ("application", ReadFile("C:/MyApp/APP.EXE"));
    // The seal does not depend on the protection: the check value is registered although the
    // protection failed.
    EXPECT_EQ(Check(kLog), fake::Registry()[kProductKey]["InstallLogSHA256"]);
}

TEST_F(SealRun, HashThatFailsIsNamedAndTheLogIsRefusedNotTrusted)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    // A well-formed value of an earlier installation. It must not survive the run, or the new log
    // would be judged by it.
    fake::Registry()[kProductKey] = {{"InstallLogSHA256", std::string(64, '0')}};
    fake::FailHashing();
    Run(record, engine);
    EXPECT_EQ(std::vector<std::string>{Named(kLog, InstallFailure::CheckNotMade)}, Failures(engine));
    // The word none is written instead of leaving the value out. A key without a value would make
    // the log unchecked and its lines would be read; none makes it unverifiable.
    EXPECT_EQ("none", fake::Registry()[kProductKey]["InstallLogSHA256"]);
    EXPECT_EQ(kCommand, fake::Registry()[kProductKey]["UninstallString"]);
    fake::Reset();
    // The key is written again by hand after the reset, so that the verdict rests on the word
    // none.
    fake::Registry()[kProductKey] = {{"InstallLogSHA256", "none"}, {"UninstallString", kCommand}};
    EXPECT_EQ(static_cast<int>(LogCheck::Unverifiable), static_cast<int>(ReadChecked().check));
}

TEST_F(SealRun, NoLogNoCheckValue)
{
    // The destination cannot be made: a file stands in its place.
    WriteFile("C:/MyApp", "a file");
    CProjectRecord record;
    CInstallEngine engine(record);
    fake::Registry()[kProductKey] = {{"InstallLogSHA256", std::string(64, '0')}};
    Run(record, engine);
    // Without a log the old value is removed, not replaced by none as after a failed hash.
    EXPECT_EQ(0u, fake::Registry()[kProductKey].count("InstallLogSHA256"));
    EXPECT_TRUE(fake::ProtectedFiles().empty());
    const std::vector<std::string> failures = Failures(engine);
    ASSERT_FALSE(failures.empty());
    // The log's failure comes last and is named by its path alone, without a suffix.
    EXPECT_EQ(kLog, failures.back());
}

TEST_F(SealRun, ReinstallGivesTheNewLogANewCheckValue)
{
    {
        // The inner block ends the first engine and its record before the second installation
        // starts.
        CProjectRecord firstRecord;
        CInstallEngine first(firstRecord);
        Run(firstRecord, first);
    }
    const std::string firstCheck = fake::Registry()[kProductKey]["InstallLogSHA256"];
    CProjectRecord secondRecord;
    CInstallEngine second(secondRecord);
    // The extra row gives the second log other lines. With the same lines both logs could have the
    // same hash, and the comparison below would prove nothing.
    secondRecord.m_files.Add("1 %MAINDIR%\\DATA");
    Run(secondRecord, second);
    EXPECT_NE(firstCheck, fake::Registry()[kProductKey]["InstallLogSHA256"]);
    EXPECT_EQ(Check(kLog), fake::Registry()[kProductKey]["InstallLogSHA256"]);
    EXPECT_EQ(static_cast<int>(LogCheck::Matches), static_cast<int>(ReadChecked().check));
}

}  // namespace
}  // namespace enginetest
