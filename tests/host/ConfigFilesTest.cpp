// Files a user may change after the installation: configuration files
// (kept once changed, the new version beside them, removed only while
// unchanged), backup-mode files changed since a first installation, files
// kept on removal, and the sealed hash file that tells them apart.
#include "EngineFixture.h"

#include "engine/ConfigHashes.h"
#include "engine/InstallScope.h"
#include "engine/LogSeal.h"
#include "engine/RemovalRun.h"
#include "package/PackageLayout.h"

namespace enginetest {
namespace {

const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp";
const char kLog[] = "C:\\MyApp\\install.log";
const char kHashes[] = "C:/MyApp/install.cfh";
const char kHashA[] = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";   // SHA-256 of "a"
const char kHashB[] = "3e23e8160039594a33894f6564e1b1348bbd7a0088d42c4acb73eeaed59c009d";   // of "b"

TEST(ConfigDecision, AbsentUnchangedChangedOrNeverOurs)
{
    const struct {
        int present;
        const char* recorded;
        const char* current;
        ConfigChoice choice;
    } cases[] = {
        {0, nullptr, nullptr, ConfigChoice::Install},
        {0, kHashA, nullptr, ConfigChoice::Install},
        {1, kHashA, kHashA, ConfigChoice::Replace},
        // The case of the digits is no change.
        {1, "CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB", kHashA, ConfigChoice::Replace},
        {1, kHashA, kHashB, ConfigChoice::Keep},
        // There before the first installation: no hash of ours.
        {1, nullptr, kHashA, ConfigChoice::Keep},
        // A file that cannot be hashed is taken as changed.
        {1, kHashA, nullptr, ConfigChoice::Keep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.choice, DecideConfigFile(c.present, c.recorded, c.current))
            << c.present << " " << (c.recorded ? c.recorded : "-") << " " << (c.current ? c.current : "-");
}

class ConfigFiles : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
        fake::Registry()["SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"];
    }

    struct Row
    {
        const char* row;
        std::string body;
        int flags;
    };

    // One installation of MyApp into C:\MyApp; returns the files kept as
    // the user had them (pairs of the file and its .new).
    static std::vector<std::string> Install(const std::vector<Row>& rows, int* failures = nullptr)
    {
        CProjectRecord record;
        CInstallEngine engine(record);
        record.m_product = "MyApp";
        record.m_version = "1.0";
        record.m_windowsDir = "C:\\WINDOWS";
        record.m_installUninstaller = 1;
        engine.m_destDir = "C:\\MyApp";
        std::string package, flags;
        for (const Row& r : rows) {
            record.m_files.Add(r.row);
            package += CompressedBody(r.body);
            flags += static_cast<char>('0' + r.flags);
        }
        FILE* f = testbytes::StreamOf(package + StoredBody("uninstaller"));
        EXPECT_NE(nullptr, f);
        record.m_stream.Attach(f);
        engine.FindEarlierInstallation();
        // (No extension record in the stream: the flags are the test's.)
        engine.m_rowFlags = flags.c_str();
        engine.RunInstallation(nullptr, nullptr, 0);
        if (failures)
            *failures = engine.m_journal.GetFailureCount();
        else
            EXPECT_EQ(0, engine.m_journal.GetFailureCount());
        std::vector<std::string> kept;
        for (int i = 0; i < engine.m_keptConfigs.GetSize(); ++i)
            kept.push_back(static_cast<const char*>(engine.m_keptConfigs[i]));
        return kept;
    }

    // zaprem's unattended removal: 0 removed, 2 refused; *kept gets what it kept.
    static int Remove(std::vector<std::string>* kept = nullptr)
    {
        const CInstallScope scope = CInstallScope::Machine();
        CRemovalRun run(scope, kLog);
        LogCheck check;
        if (!run.Read(&check))
            return 1;
        if (check == LogCheck::Changed || check == LogCheck::Unverifiable)
            return 2;
        run.Begin();
        RemovalStep step;
        for (int i = run.GetFirst(); i < run.GetCount(); ++i) {
            PrepareRemovalStep(run.GetLine(i), scope.ProgramsFolder(), &step);
            run.Undo(step);
        }
        run.Finish();
        for (int i = 0; kept && i < run.GetKept().GetSize(); ++i)
            kept->push_back(static_cast<const char*>(run.GetKept()[i]));
        return 0;
    }

    static std::string SealedHash()
    {
        const fake::Key& key = fake::Registry()[kProductKey];
        auto value = key.find(kConfigHashValueName);
        return value == key.end() ? "" : value->second;
    }
};

const int kConfig = kRowFlagConfig;

// The configuration file through its life: installed, replaced while
// unchanged, kept with the new version beside it once changed, and kept by
// the removal, which deletes everything else.
TEST_F(ConfigFiles, ChangedFileIsKeptAndNewVersionWrittenBeside)
{
    const std::vector<Row> v1 = {{"00%MAINDIR%\\APP.EXE", "app", 0}, {"03%MAINDIR%\\APP.INI", "a", kConfig}};
    const std::vector<Row> v2 = {{"00%MAINDIR%\\APP.EXE", "app", 0}, {"03%MAINDIR%\\APP.INI", "b", kConfig}};
    EXPECT_TRUE(Install(v1).empty());
    EXPECT_EQ("a", ReadFile("C:/MyApp/APP.INI"));
    // The row's backup mode is not followed: no backup, no Rename line.
    EXPECT_EQ(std::string::npos, ReadFile("C:/MyApp/install.log").find("Rename"));
    EXPECT_EQ(std::string(kHashA) + " c C:\\MyApp\\APP.INI\n", ReadFile(kHashes));
    char check[kLogCheckSize];
    const std::string bytes = ReadFile(kHashes);
    ASSERT_TRUE(HashLogBytes(bytes.data(), bytes.size(), check));
    EXPECT_EQ(check, SealedHash());

    // Unchanged: the upgrade replaces it.
    EXPECT_TRUE(Install(v2).empty());
    EXPECT_EQ("b", ReadFile("C:/MyApp/APP.INI"));
    EXPECT_FALSE(Exists("C:/MyApp/APP.INI.new"));

    // Changed: kept, the new version beside it and logged as ours.
    WriteFile("C:/MyApp/APP.INI", "mine");
    const std::vector<std::string> pair = {"C:\\MyApp\\APP.INI", "C:\\MyApp\\APP.INI.new"};
    EXPECT_EQ(pair, Install(v1));
    EXPECT_EQ("mine", ReadFile("C:/MyApp/APP.INI"));
    EXPECT_EQ("a", ReadFile("C:/MyApp/APP.INI.new"));
    EXPECT_NE(std::string::npos, ReadFile("C:/MyApp/install.log").find("CopyFile C:\\MyApp\\APP.INI.new\n"));

    std::vector<std::string> kept;
    EXPECT_EQ(0, Remove(&kept));
    EXPECT_EQ(std::vector<std::string>{"C:\\MyApp\\APP.INI"}, kept);
    EXPECT_EQ("mine", ReadFile("C:/MyApp/APP.INI"));
    EXPECT_FALSE(Exists("C:/MyApp/APP.INI.new"));
    EXPECT_FALSE(Exists("C:/MyApp/APP.EXE"));
    EXPECT_FALSE(Exists(kHashes));
    EXPECT_FALSE(Exists("C:/MyApp/install.log"));
    EXPECT_EQ(0u, fake::Registry().count(kProductKey));
}

// A file of the user's there before the first installation is theirs; an
// unchanged configuration file goes with the removal like any other.
TEST_F(ConfigFiles, UsersOwnFileStaysAndUnchangedOneIsRemoved)
{
    WriteFile("C:/MyApp/APP.INI", "mine");
    const std::vector<Row> rows = {{"03%MAINDIR%\\APP.INI", "a", kConfig}, {"03%MAINDIR%\\OTHER.INI", "a", kConfig}};
    EXPECT_EQ((std::vector<std::string>{"C:\\MyApp\\APP.INI", "C:\\MyApp\\APP.INI.new"}), Install(rows));
    EXPECT_EQ("mine", ReadFile("C:/MyApp/APP.INI"));
    EXPECT_EQ(std::string::npos, ReadFile("C:/MyApp/install.log").find("CopyFile C:\\MyApp\\APP.INI\n"));
    std::vector<std::string> kept;
    EXPECT_EQ(0, Remove(&kept));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ("mine", ReadFile("C:/MyApp/APP.INI"));
    EXPECT_FALSE(Exists("C:/MyApp/OTHER.INI"));
    EXPECT_FALSE(Exists("C:/MyApp/APP.INI.new"));
}

// A hash file its seal does not vouch for: the reinstall takes its files as
// the user's (no hash), and the uninstaller refuses it as a changed log.
TEST_F(ConfigFiles, ForgedHashFileIsRefused)
{
    const std::vector<Row> rows = {{"03%MAINDIR%\\APP.INI", "a", kConfig}};
    Install(rows);
    const std::string sealed = ReadFile(kHashes);
    const std::string value = SealedHash();
    const struct {
        const char* name;
        bool file;
        std::string bytes;
        bool keepValue;
    } cases[] = {
        {"edited", true, std::string(kHashB) + " c C:\\MyApp\\APP.INI\n", true},
        {"line added", true, sealed + std::string(kHashB) + " c C:\\MyApp\\APP.EXE\n", true},
        {"no check value", true, sealed, false},
        {"no file", false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file)
            WriteFile(kHashes, c.bytes);
        else
            unlink(kHashes);
        if (!c.keepValue)
            fake::Registry()[kProductKey].erase(kConfigHashValueName);
        EXPECT_EQ(2, Remove());
        EXPECT_EQ("a", ReadFile("C:/MyApp/APP.INI"));
        EXPECT_TRUE(Exists("C:/MyApp/install.log"));

        CConfigHashes hashes;
        EXPECT_EQ(0, hashes.Read(kLog, PlatRoot::Machine, kProductKey));
        EXPECT_EQ(0, hashes.GetCount());
        WriteFile(kHashes, sealed);
        fake::Registry()[kProductKey][kConfigHashValueName] = value;
    }
    // The same bytes unsealed (a log no key seals) are read as they are.
    CConfigHashes hashes;
    EXPECT_EQ(1, hashes.Read(kLog, PlatRoot::Machine, nullptr));
    ASSERT_EQ(1, hashes.GetCount());
    EXPECT_EQ(kConfigFile, hashes.GetKind(0));
    EXPECT_STREQ(kHashA, hashes.GetHash(0));

    // A reinstall over a forged file: unchanged or not, APP.INI is kept.
    WriteFile(kHashes, std::string(kHashA) + " c C:\\MyApp\\APP.INI\n" + "junk line\n");
    EXPECT_EQ((std::vector<std::string>{"C:\\MyApp\\APP.INI", "C:\\MyApp\\APP.INI.new"}), Install(rows));
    EXPECT_EQ(0, Remove());
}

// A backup-mode file the earlier installation wrote and the user changed is
// backed up on the reinstall, so the edits come back on removal; without a
// change it is replaced as before. uninstall = false: no CopyFile line.
TEST_F(ConfigFiles, BackupModeKeepsEditsAndKeptFileOutlivesRemoval)
{
    const std::vector<Row> rows = {{"03%MAINDIR%\\CONF.TXT", "ours", 0},
                                   {"00%MAINDIR%\\DATA.DB", "data", kRowFlagKeepOnRemoval}};
    Install(rows);
    EXPECT_EQ(std::string::npos, ReadFile("C:/MyApp/install.log").find("DATA.DB"));
    EXPECT_NE(std::string::npos, ReadFile(kHashes).find(" k C:\\MyApp\\DATA.DB\n"));
    Install(rows);
    EXPECT_FALSE(Exists("C:/MyApp/CONF.bak"));
    WriteFile("C:/MyApp/CONF.TXT", "edited");
    Install(rows);
    EXPECT_EQ("edited", ReadFile("C:/MyApp/CONF.bak"));
    EXPECT_EQ("ours", ReadFile("C:/MyApp/CONF.TXT"));
    // Once more: what is there is ours again, the backup stays the user's.
    Install(rows);
    EXPECT_EQ("edited", ReadFile("C:/MyApp/CONF.bak"));
    EXPECT_FALSE(Exists("C:/MyApp/CONF.1.bak"));
    EXPECT_EQ(0, Remove());
    EXPECT_EQ("edited", ReadFile("C:/MyApp/CONF.TXT"));
    EXPECT_FALSE(Exists("C:/MyApp/CONF.bak"));
    EXPECT_EQ("data", ReadFile("C:/MyApp/DATA.DB"));
}

}  // namespace
}  // namespace enginetest
