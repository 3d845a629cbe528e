// An installation is a transaction: whatever change of the system fails, or
// wherever the run stops, the machine ends in the earlier state or the new
// one. The fake fails the k-th change (one fault) or every change from the
// k-th on (a kill, after which the journal is replayed at the next start),
// for every k of a fresh installation, a reinstallation and an upgrade; each
// case compares the whole file tree and registry with the state before.
#include "EngineFixture.h"

#include <map>

#include "package/FieldReader.h"

namespace enginetest {
namespace {

struct Row
{
    std::string row;
    std::string body;
};

// The user's own CONF.INI is there before the first installation and gets
// its backup; the upgrade changes, drops and adds files.
const std::vector<Row> kVersion1 = {
    {"1 %MAINDIR%\\docs", ""},
    {"00%MAINDIR%\\APP.EXE", "app 1"},
    {"03%MAINDIR%\\CONF.INI", "our conf"},
    {"01%MAINDIR%\\KEEP.DAT", "keep"},
    {"00%MAINDIR%\\docs\\OLD.TXT", "old"},
};
const std::vector<Row> kVersion2 = {
    {"1 %MAINDIR%\\docs", ""},
    {"00%MAINDIR%\\APP.EXE", "app 2"},
    {"03%MAINDIR%\\CONF.INI", "our conf 2"},
    {"01%MAINDIR%\\KEEP.DAT", "keep"},
    {"00%MAINDIR%\\docs\\sub\\NEW.TXT", "new"},
};

// An upgrade that changes shapes: version 1's file LIB becomes a directory,
// its directory data (its own files alone) a file.
const std::vector<Row> kShape1 = {
    {"00%MAINDIR%\\APP.EXE", "app 1"},
    {"00%MAINDIR%\\LIB", "lib as a file"},
    {"00%MAINDIR%\\data\\A.TXT", "a"},
    {"00%MAINDIR%\\data\\B.TXT", "b"},
};
const std::vector<Row> kShape2 = {
    {"00%MAINDIR%\\APP.EXE", "app 2"},
    {"00%MAINDIR%\\LIB\\CORE.DLL", "core"},
    {"00%MAINDIR%\\LIB\\sub\\X.DLL", "x"},
    {"00%MAINDIR%\\data", "data as a file"},
};

// The extension record with the total size, behind the last body.
std::string ExtensionRecord(uint64_t total)
{
    std::string field("\x01\x00\x00\x00\x08\x00\x00\x00", 8);
    for (int i = 0; i < 8; ++i)
        field += static_cast<char>(total >> (8 * i));
    std::string record("ONDXEXT\x01", 8);
    const uint32_t length = static_cast<uint32_t>(16 + field.size());
    for (int i = 0; i < 4; ++i)
        record += static_cast<char>(length >> (8 * i));
    record += std::string(4, '\0');
    return record + field;
}

class Transaction : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(0, mkdir("C:/Programs", 0777));
        ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
        WriteFile("C:/MyApp/CONF.INI", "the user's conf");
    }

    // One run of product MyApp: the rows, a menu folder with a shortcut and
    // the uninstaller. Returns RunInstallation's result.
    int Install(const std::vector<Row>& rows, const char* version, uint64_t totalSize = 0)
    {
        CProjectRecord record;
        CInstallEngine engine(record);
        record.m_product = "MyApp";
        record.m_version = version;
        record.m_destDir = "C:\\MyApp";
        record.m_windowsDir = "C:\\WINDOWS";
        record.m_installUninstaller = 1;
        std::string package;
        for (const Row& r : rows) {
            record.m_files.Add(r.row.c_str());
            if (r.row[0] == '0')
                package += CompressedBody(r.body);
        }
        AddObject(record, "WPFolder", "MyApp", "", "", "", "");
        AddProgramObject(record, "MyApp", "MyApp", version[0] == '1' ? "%MAINDIR%\\APP.EXE" : "%MAINDIR%\\APP.EXE /two");
        package += StoredBody(version);
        const long bodiesEnd = static_cast<long>(package.size());
        if (totalSize)
            package += ExtensionRecord(totalSize);
        Attach(record, package);
        if (totalSize) {
            EXPECT_EQ(1, record.m_stream.ReadExtension(bodiesEnd, static_cast<long>(package.size())));
            rewind(record.m_stream.File());
        }
        m_recovered = engine.Recover();
        engine.OfferDestination();
        engine.m_inUseQuestion = m_question;
        engine.m_closeApplications = m_closeApplications;
        const int result = engine.RunInstallation(nullptr, nullptr, 0);
        m_failure = engine.m_runFailure;
        m_restartNeeded = engine.m_restartNeeded;
        m_failed.clear();
        for (int i = 0; i < engine.m_journal.GetFailureCount(); ++i)
            m_failed.push_back(engine.m_journal.GetFailurePath(i));
        return result;
    }

    // The machine: every file (its bytes) and directory below C:, and both
    // registry roots.
    typedef std::map<std::string, std::string> Machine;
    Machine Take()
    {
        Machine machine;
        Walk("C:", machine);
        for (PlatRoot root : {PlatRoot::Machine, PlatRoot::User}) {
            for (const auto& key : fake::Registry(root)) {
                machine["key " + key.first] = "";
                for (const auto& value : key.second)
                    machine["value " + key.first + " : " + value.first] = value.second;
            }
        }
        return machine;
    }
    static void Walk(const std::string& path, Machine& machine)
    {
        DIR* dir = opendir(path.c_str());
        if (!dir) {
            machine["file " + path] = ReadFile(path);
            return;
        }
        machine["dir " + path] = "";
        while (struct dirent* e = readdir(dir)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                Walk(path + "/" + e->d_name, machine);
        }
        closedir(dir);
    }
    static std::string Differences(const Machine& before, const Machine& after)
    {
        std::string text;
        for (const auto& entry : before) {
            auto found = after.find(entry.first);
            if (found == after.end())
                text += "  - " + entry.first + "\n";
            else if (found->second != entry.second)
                text += "  ~ " + entry.first + "\n";
        }
        for (const auto& entry : after) {
            if (!before.count(entry.first))
                text += "  + " + entry.first + "\n";
        }
        return text;
    }

    // Back to the state before a scenario's last run: the earlier runs made
    // again on a clean machine.
    // earlierRuns installations of version 1 first; changeLog: a line is
    // then added to their log, which the next run must not trust.
    void Arrange(int earlierRuns, int changeLog = 0, const std::vector<Row>& earlier = kVersion1)
    {
        fake::Reset();
        RemoveTree("C:/MyApp");
        RemoveTree("C:/Programs");
        RemoveTree("C:/WINDOWS");
        mkdir("C:/WINDOWS", 0777);
        mkdir("C:/Programs", 0777);
        mkdir("C:/MyApp", 0777);
        WriteFile("C:/MyApp/CONF.INI", "the user's conf");
        for (int run = 0; run < earlierRuns; ++run) {
            ASSERT_EQ(1, Install(earlier, "1.0"));
        }
        if (changeLog)
            WriteFile("C:/MyApp/install.log", "CopyFile C:\\WINDOWS\\victim.dll\n" + ReadFile("C:/MyApp/install.log"));
    }

    int m_recovered = 0;
    RunFailure m_failure = RunFailure::None;
    std::vector<std::string> m_failed;  // the last run's failures, by path
    // What the run is given and what it tells about files in use.
    CInUseQuestion* m_question = nullptr;
    int m_closeApplications = 0;
    int m_restartNeeded = 0;
};

// The journal's name behind "ZAP": the CRC-32 of the product name.
std::string Journal()
{
    char name[32];
    snprintf(name, sizeof name, "%08X.JNL", StringCrc32("MyApp", 0));
    return name;
}

struct Scenario
{
    const char* name;
    int earlierRuns;                    // version 1 installed this many times first
    const std::vector<Row>* rows;       // then this
    const char* version;
    int changeLog;                      // the earlier log changed after its seal
    const std::vector<Row>* earlier;    // what version 1 is
};

const Scenario kScenarios[] = {
    {"fresh installation", 0, &kVersion1, "1.0", 0, &kVersion1},
    {"reinstallation", 1, &kVersion1, "1.0", 0, &kVersion1},
    {"upgrade", 1, &kVersion2, "2.0", 0, &kVersion1},
    {"reinstallation over a changed log", 1, &kVersion1, "1.0", 1, &kVersion1},
    {"upgrade that changes shapes", 1, &kShape2, "2.0", 0, &kShape1},
};

// For every change k of each scenario's run: one fault at k, and a kill at k
// (every later change fails) followed by the next start's recovery. A run
// that reports a rollback, and every recovery, leave the machine exactly as
// it was; a run that finishes leaves no journal and the user's file whole;
// after a recovery, the same run again gives the state of an undisturbed one.
TEST_F(Transaction, EveryFailedOrStoppedChangeLeavesTheEarlierStateOrTheNewOne)
{
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        Arrange(scenario.earlierRuns, scenario.changeLog, *scenario.earlier);
        const Machine before = Take();
        const int base = fake::ChangeCount();
        ASSERT_EQ(1, Install(*scenario.rows, scenario.version));
        const int changes = fake::ChangeCount() - base;
        const Machine after = Take();
        ASSERT_GT(changes, 5);

        for (int k = 1; k <= changes; ++k) {
            for (int kill = 0; kill < 2; ++kill) {
                SCOPED_TRACE(testing::Message() << (kill ? "kill" : "fault") << " at change " << k << " of " << changes);
                Arrange(scenario.earlierRuns, scenario.changeLog, *scenario.earlier);
                const int start = fake::ChangeCount();
                fake::FailChanges(start + k, kill ? 0 : start + k);
                const int result = Install(*scenario.rows, scenario.version);
                fake::FailChanges(0, 0);
                if (kill) {
                    // The next start finds the journal and rolls the run back.
                    CProjectRecord record;
                    CInstallEngine engine(record);
                    record.m_product = "MyApp";
                    record.m_windowsDir = "C:\\WINDOWS";
                    const bool journal = Exists("C:/WINDOWS/ZAP" + Journal());
                    const int recovered = engine.Recover();
                    if (result == 1)
                        continue;   // the kill came after the commit's last change
                    EXPECT_EQ(journal ? 1 : 0, recovered);
                    EXPECT_EQ("", Differences(before, Take()));
                    // Run again, it installs as an undisturbed run does.
                    ASSERT_EQ(1, Install(*scenario.rows, scenario.version));
                    EXPECT_EQ(0, m_recovered);
                    const Machine again = Take();
                    EXPECT_EQ("", Differences(after, again));
                } else if (result == 0) {
                    EXPECT_NE(static_cast<int>(RunFailure::None), static_cast<int>(m_failure));
                    EXPECT_EQ("", Differences(before, Take()));
                } else {
                    // A journal left behind is a committed one: the next
                    // start only finishes it.
                    CProjectRecord record;
                    CInstallEngine engine(record);
                    record.m_product = "MyApp";
                    record.m_windowsDir = "C:\\WINDOWS";
                    EXPECT_NE(1, engine.Recover());
                    const Machine now = Take();
                    for (const auto& entry : now) {
                        EXPECT_EQ(std::string::npos, entry.first.find(".JNL")) << entry.first;
                        EXPECT_EQ(std::string::npos, entry.first.find("/zap")) << entry.first;
                    }
                    const bool original = ReadFile("C:/MyApp/CONF.INI") == "the user's conf";
                    EXPECT_TRUE(original || ReadFile("C:/MyApp/CONF.bak") == "the user's conf");
                }
            }
        }
    }
}

// A held install.log during an upgrade: the log cannot be replaced, so the
// run is rolled back and version 1 stays whole, its log and key included.
TEST_F(Transaction, HeldLogRollsTheUpgradeBack)
{
    ASSERT_EQ(1, Install(kVersion1, "1.0"));
    const Machine before = Take();
    fake::HoldOpen("C:\\MyApp\\install.log");
    EXPECT_EQ(0, Install(kVersion2, "2.0"));
    EXPECT_EQ(static_cast<int>(RunFailure::Log), static_cast<int>(m_failure));
    EXPECT_EQ("", Differences(before, Take()));
}

// Not room enough on the volume: refused before anything is written; with
// room, the same package installs.
TEST_F(Transaction, TooLittleFreeSpaceIsRefusedBeforeAnyWrite)
{
    ASSERT_EQ(1, Install(kVersion1, "1.0"));
    const Machine before = Take();
    fake::SetFreeSpace(3u << 20);
    EXPECT_EQ(0, Install(kVersion2, "2.0", 3u << 20));
    EXPECT_EQ(static_cast<int>(RunFailure::NoSpace), static_cast<int>(m_failure));
    EXPECT_EQ("", Differences(before, Take()));
    fake::SetFreeSpace(5u << 20);
    EXPECT_EQ(1, Install(kVersion2, "2.0", 3u << 20));
    EXPECT_EQ("app 2", ReadFile("C:/MyApp/APP.EXE"));
}

// A disk that fills while a file is written: the whole upgrade goes back.
TEST_F(Transaction, DiskThatFillsDuringStagingRollsBack)
{
    ASSERT_EQ(1, Install(kVersion1, "1.0"));
    const Machine before = Take();
    fake::SetWriteLimit("C:\\MyApp\\docs\\sub\\NEW.TXT", 1);
    EXPECT_EQ(0, Install(kVersion2, "2.0"));
    EXPECT_EQ(static_cast<int>(RunFailure::DiskFull), static_cast<int>(m_failure));
    EXPECT_EQ("", Differences(before, Take()));
}

// A target that is held only from after the look before the commit keeps
// its name: that row alone fails, and the rest of the upgrade is installed.
TEST_F(Transaction, HeldTargetFailsItsRowAlone)
{
    ASSERT_EQ(1, Install(kVersion1, "1.0"));
    fake::HoldOpen("C:\\MyApp\\APP.EXE");
    fake::HideFromLook("C:\\MyApp\\APP.EXE");
    EXPECT_EQ(1, Install(kVersion2, "2.0"));
    EXPECT_EQ("app 1", ReadFile("C:/MyApp/APP.EXE"));
    EXPECT_EQ("new", ReadFile("C:/MyApp/docs/sub/NEW.TXT"));
    EXPECT_EQ("our conf 2", ReadFile("C:/MyApp/CONF.INI"));
    EXPECT_EQ("the user's conf", ReadFile("C:/MyApp/CONF.bak"));
    const std::string log = ReadFile("C:/MyApp/install.log");
    EXPECT_NE(std::string::npos, log.find("CopyFile C:\\MyApp\\APP.EXE"));   // version 1's line stays
    EXPECT_EQ(std::string::npos, log.find(".JNL"));
}

// An earlier installation's entry of the other shape in an upgrade's way:
// its own file, or its directory of its own files, is replaced as part of the
// commit; the user's file, or a directory that holds one, is never removed
// (that row fails, the rest is installed).
struct ShapeCase
{
    const char* name;
    const char* userFile;       // made after version 1 ("" for none)
    const char* userDir;        // an empty directory made after version 1
    int libIsOurs;              // version 1 installed LIB as a file
    const char* failed;         // the row that fails ("" for none)
};

const ShapeCase kShapeCases[] = {
    {"its own file and directory", "", "", 1, ""},
    {"the user's file in the directory", "C:/MyApp/data/MINE.TXT", "", 1, "C:\\MyApp\\data"},
    {"the user's file where a directory goes", "C:/MyApp/LIB", "", 0, "C:\\MyApp\\LIB\\CORE.DLL"},
    {"a directory below the earlier one", "", "C:/MyApp/data/sub", 1, "C:\\MyApp\\data"},
};

TEST_F(Transaction, ShapeChangesReplaceOnlyTheEarlierInstallationsOwnEntries)
{
    for (const ShapeCase& c : kShapeCases) {
        SCOPED_TRACE(c.name);
        Arrange(0);
        std::vector<Row> v1 = kShape1;
        if (!c.libIsOurs)
            v1.erase(v1.begin() + 1);
        ASSERT_EQ(1, Install(v1, "1.0"));
        if (c.userFile[0])
            WriteFile(c.userFile, "the user's");
        if (c.userDir[0])
            ASSERT_EQ(0, mkdir(c.userDir, 0777));
        ASSERT_EQ(1, Install(kShape2, "2.0"));
        EXPECT_EQ(0, m_recovered);
        EXPECT_EQ("app 2", ReadFile("C:/MyApp/APP.EXE"));
        const std::string log = ReadFile("C:/MyApp/install.log");
        if (c.failed[0] == 0) {
            EXPECT_TRUE(m_failed.empty()) << m_failed[0];
            EXPECT_EQ("core", ReadFile("C:/MyApp/LIB/CORE.DLL"));
            EXPECT_EQ("x", ReadFile("C:/MyApp/LIB/sub/X.DLL"));
            EXPECT_EQ("data as a file", ReadFile("C:/MyApp/data"));
            // Nothing of the entries replaced is left beside them, nor in the log.
            for (const char* gone : {"CopyFile C:\\MyApp\\LIB\n", "data\\A.TXT", "data\\B.TXT"})
                EXPECT_EQ(std::string::npos, log.find(gone)) << gone;
        } else {
            ASSERT_FALSE(m_failed.empty());
            EXPECT_EQ(c.failed, m_failed[0]);
            if (c.userFile[0])
                EXPECT_EQ("the user's", ReadFile(c.userFile));
        }
        if (std::string(c.failed) == "C:\\MyApp\\data") {
            EXPECT_EQ("a", ReadFile("C:/MyApp/data/A.TXT"));
            EXPECT_NE(std::string::npos, log.find("CopyFile C:\\MyApp\\data\\A.TXT"));
        }
        const Machine after = Take();
        for (const auto& entry : after)
            EXPECT_EQ(std::string::npos, entry.first.find("/zap")) << entry.first;
    }
}


// The wizard's window as a script: its answers in order (Cancel once they
// run out), what each question listed, and a Retry that comes after the
// holder let its file go.
struct ScriptedQuestion : CInUseQuestion
{
    std::vector<InUseChoice> answers;
    std::vector<std::string> held;      // per question, the held files a line each
    std::vector<std::string> holders;
    std::vector<int> closable;
    bool holderExitsBeforeRetry = true;

    InUseChoice Ask(const CFilesInUse& inUse) override
    {
        std::string files;
        for (int i = 0; i < inUse.HeldCount(); ++i)
            files += std::string(inUse.Held(i)) + "\n";
        held.push_back(files);
        holders.push_back(static_cast<const char*>(inUse.Holders()));
        closable.push_back(inUse.Closable());
        const size_t n = held.size() - 1;
        const InUseChoice choice = n < answers.size() ? answers[n] : InUseChoice::Cancel;
        if (choice == InUseChoice::Retry && holderExitsBeforeRetry)
            fake::ReleaseAll();
        return choice;
    }
};

const char kHeldApp[] = "C:\\MyApp\\APP.EXE";

enum Hold { kFree, kHeld, kHeldRenamable };

struct InUseCase
{
    const char* name;
    Hold hold;                          // how version 1's APP.EXE is held during the upgrade
    int manager;                        // 0: no Restart Manager; 1: holders it can close; 2: it cannot
    bool wizard;                        // the window answers (else /S)
    std::vector<InUseChoice> answers;   // the window's answers
    int closeApplications;              // /CLOSEAPPLICATIONS
    // What comes of it:
    int installed;                      // 1: version 2 whole; 0: rolled back, version 1 whole
    int asked;                          // questions the window got
    int closes, restarts;               // the Restart Manager's
    int restartNeeded;
};

const InUseCase kInUseCases[] = {
    {"free file: nobody is asked", kFree, 1, true, {}, 0, 1, 0, 0, 0, 0},
    {"/S, held: rolled back", kHeld, 1, false, {}, 0, 0, 0, 0, 0, 0},
    {"/S, held, no Restart Manager: rolled back", kHeld, 0, false, {}, 0, 0, 0, 0, 0, 0},
    {"/S /CLOSEAPPLICATIONS, holders close", kHeld, 1, false, {}, 1, 1, 0, 1, 1, 0},
    {"/S /CLOSEAPPLICATIONS, holders cannot be closed", kHeld, 2, false, {}, 1, 0, 0, 0, 0, 0},
    {"/S /CLOSEAPPLICATIONS, no Restart Manager", kHeld, 0, false, {}, 1, 0, 0, 0, 0, 0},
    {"wizard: Cancel", kHeld, 1, true, {InUseChoice::Cancel}, 0, 0, 1, 0, 0, 0},
    {"wizard: Retry after the holder exits", kHeld, 0, true, {InUseChoice::Retry}, 0, 1, 1, 0, 0, 0},
    {"wizard: Close the applications", kHeld, 1, true, {InUseChoice::Close}, 0, 1, 1, 1, 1, 0},
    {"wizard: Close refused by the system, then Cancel", kHeld, 2, true,
     {InUseChoice::Close, InUseChoice::Cancel}, 0, 0, 2, 0, 0, 0},
    {"/S, held but renamable: renamed aside, restart required", kHeldRenamable, 1, false, {}, 0, 1, 0, 0, 0, 1},
    {"wizard, held but renamable: nobody is asked", kHeldRenamable, 1, true, {}, 0, 1, 0, 0, 0, 1},
};

// Every decision about files in use in an upgrade from version 1 to 2, with
// the machine compared whole: a run that does not install leaves version 1
// exactly as it was; one that does leaves version 2, and a file still held
// is renamed aside in its own directory and deleted at the next restart.
TEST_F(Transaction, FilesInUseBeforeTheCommit)
{
    for (const InUseCase& c : kInUseCases) {
        SCOPED_TRACE(c.name);
        Arrange(1);
        const Machine before = Take();
        if (c.manager)
            fake::SetHolders({"Example App"}, c.manager == 1);
        if (c.hold == kHeld)
            fake::HoldOpen(kHeldApp);
        else if (c.hold == kHeldRenamable)
            fake::HoldRenamable(kHeldApp);
        ScriptedQuestion question;
        question.answers = c.answers;
        m_question = c.wizard ? &question : nullptr;
        m_closeApplications = c.closeApplications;
        const int result = Install(kVersion2, "2.0");
        m_question = nullptr;
        m_closeApplications = 0;

        EXPECT_EQ(c.installed, result);
        EXPECT_EQ(c.asked, static_cast<int>(question.held.size()));
        for (size_t i = 0; i < question.held.size(); ++i) {
            EXPECT_EQ(std::string(kHeldApp) + "\n", question.held[i]);
            EXPECT_EQ(c.manager ? "Example App\r\n" : "", question.holders[i]);
            EXPECT_EQ(c.manager == 1 ? 1 : 0, question.closable[i]);
        }
        EXPECT_EQ(c.closes, fake::HolderCloses());
        EXPECT_EQ(c.restarts, fake::HolderRestarts());
        EXPECT_EQ(c.restartNeeded, m_restartNeeded);
        EXPECT_FALSE(Exists("C:/WINDOWS/ZAP" + Journal()));
        if (!c.installed) {
            EXPECT_EQ(static_cast<int>(RunFailure::InUse), static_cast<int>(m_failure));
            EXPECT_EQ("", Differences(before, Take()));
            EXPECT_EQ(std::vector<std::string>{kHeldApp}, m_failed);
            EXPECT_TRUE(fake::PendingDeletions().empty());
            continue;
        }
        EXPECT_TRUE(m_failed.empty());
        EXPECT_EQ("app 2", ReadFile("C:/MyApp/APP.EXE"));
        EXPECT_EQ("new", ReadFile("C:/MyApp/docs/sub/NEW.TXT"));
        if (!c.restartNeeded) {
            EXPECT_TRUE(fake::PendingDeletions().empty());
            continue;
        }
        // Version 1's image, renamed aside beside it, waits for the restart.
        ASSERT_EQ(1u, fake::PendingDeletions().size());
        const std::string aside = fake::PendingDeletions()[0];
        EXPECT_EQ(0u, aside.find("C:\\MyApp\\zap")) << aside;
        EXPECT_EQ("app 1", ReadFile(fake::LocalPath(aside)));
        fake::Restart();
        EXPECT_FALSE(Exists(fake::LocalPath(aside)));
        Machine now = Take();
        for (const auto& entry : now)
            EXPECT_EQ(std::string::npos, entry.first.find("/zap")) << entry.first;
    }
}

// A run that renamed a held file aside and then cannot finish gives it its
// name back: version 1 whole, nothing left for the restart.
TEST_F(Transaction, RenamedAsideHeldFileGetsItsNameBackOnRollback)
{
    Arrange(1);
    const Machine before = Take();
    fake::HoldRenamable(kHeldApp);
    fake::HoldOpen("C:\\MyApp\\install.log");
    EXPECT_EQ(0, Install(kVersion2, "2.0"));
    EXPECT_EQ(static_cast<int>(RunFailure::Log), static_cast<int>(m_failure));
    EXPECT_EQ("", Differences(before, Take()));
    EXPECT_EQ(0, m_restartNeeded);
    EXPECT_TRUE(fake::PendingDeletions().empty());
    EXPECT_EQ(kFileHeldRenamable, PlatFileInUse(kHeldApp));
}

}  // namespace
}  // namespace enginetest
