// A removal that can be resumed: one installation of MyApp (files, a backup
// of the user's file beside the user's own CONF.bak, a folder row, a menu
// folder with a shortcut, the uninstaller and its key) is removed by a run
// stopped or failing at each step in turn, then by a second run; the machine
// must then be as it was before the installation.
#include "EngineFixture.h"

#include <map>

#include "engine/InstallScope.h"
#include "engine/RemovalRun.h"

namespace enginetest {
namespace {

const char kLog[] = "C:\\MyApp\\install.log";
const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp";

// What zaprem's runs end in.
enum Outcome { kRemoved, kUnreadable, kRefused, kFinished };

// The file tree below a directory (path -> bytes, "<dir>" for a directory)
// and both registry roots.
// The fake's changes are counted from here on: its list of them starts
// afresh, and with stopAt > 0 the stopAt-th change from here and every later
// one fail (a kill just before it), with failAt > 0 that one alone.
void CountChanges(int stopAt = 0, int failAt = 0)
{
    const int base = fake::ChangeCount();
    fake::Changes().clear();
    if (stopAt > 0)
        fake::FailChanges(base + stopAt, 0);
    else if (failAt > 0)
        fake::FailChanges(base + failAt, base + failAt);
    else
        fake::FailChanges(0, 0);
}

int ChangesCounted()
{
    return static_cast<int>(fake::Changes().size());
}

struct Machine
{
    std::map<std::string, std::string> files;
    std::map<std::string, fake::Key> machine, user;
    bool operator==(const Machine& o) const { return files == o.files && machine == o.machine && user == o.user; }
};

void AddTree(const std::string& path, std::map<std::string, std::string>& files)
{
    if (IsDirectory(path)) {
        files[path] = "<dir>";
        if (DIR* dir = opendir(path.c_str())) {
            while (struct dirent* e = readdir(dir)) {
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    AddTree(path + "/" + e->d_name, files);
            }
            closedir(dir);
        }
    } else {
        files[path] = ReadFile(path);
    }
}

std::ostream& operator<<(std::ostream& out, const Machine& m)
{
    for (const auto& f : m.files)
        out << "\n  " << f.first << ": " << f.second.substr(0, 40);
    for (const auto& k : m.machine) {
        out << "\n  HKLM\\" << k.first;
        for (const auto& v : k.second)
            out << "\n    " << v.first << " = " << v.second;
    }
    return out;
}

class RemovalRun : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(0, mkdir("C:/Programs", 0777));
        ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
        WriteFile("C:/MyApp/CONF.INI", "the user's conf");
        WriteFile("C:/MyApp/CONF.bak", "the user's own backup");
        WriteFile("C:/MyApp/NOTES.TXT", "the user's notes");
        // The key every Uninstall key lies below is there, and stays.
        fake::Registry()["SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"];
    }

    // Everything but the uninstaller, which stays in the Windows directory.
    static Machine Snapshot()
    {
        Machine m;
        AddTree("C:", m.files);
        m.files.erase("C:/WINDOWS/ZAPREM.EXE");
        m.machine = fake::Registry(PlatRoot::Machine);
        m.user = fake::Registry(PlatRoot::User);
        return m;
    }

    static void Install()
    {
        CProjectRecord record;
        CInstallEngine engine(record);
        record.m_product = "MyApp";
        record.m_version = "1.0";
        record.m_windowsDir = "C:\\WINDOWS";
        record.m_installUninstaller = 1;
        const char* rows[] = {"1 %MAINDIR%\\docs", "00%MAINDIR%\\APP.EXE", "03%MAINDIR%\\CONF.INI",
                              "00%MAINDIR%\\docs\\README.TXT"};
        std::string package;
        for (const char* row : rows) {
            record.m_files.Add(row);
            if (row[0] == '0')
                package += CompressedBody(std::string("ours: ") + row);
        }
        record.m_objectClasses.Add("WPFolder");
        record.m_objectTitles.Add("MyApp");
        record.m_objectIds.Add("OBJECTID=<MYAPP>");
        record.m_objectLocations.Add("");
        record.m_objectWorkDirs.Add("");
        record.m_objectPaths.Add("");
        record.m_objectClasses.Add("WPProgram");
        record.m_objectTitles.Add("MyApp");
        record.m_objectIds.Add("");
        record.m_objectLocations.Add("MyApp");
        record.m_objectWorkDirs.Add("");
        record.m_objectPaths.Add("%MAINDIR%\\APP.EXE");
        FILE* f = testbytes::StreamOf(package + StoredBody("uninstaller"));
        ASSERT_NE(nullptr, f);
        record.m_stream.Attach(f);
        engine.RunInstallation("C:\\MyApp", nullptr, 0);
        ASSERT_EQ(0, engine.m_journal.GetFailureCount());
        ASSERT_EQ("the user's conf", ReadFile("C:/MyApp/CONF.1.bak"));
        ASSERT_TRUE(fake::Registry().count(kProductKey));
    }

    // zaprem's unattended removal.
    static Outcome Remove(const char* log = kLog, int* restartNeeded = nullptr)
    {
        const CInstallScope scope = CInstallScope::Machine();
        CRemovalRun run(scope, log);
        LogCheck check;
        if (!run.Read(&check))
            return kUnreadable;
        if (check == LogCheck::Changed || check == LogCheck::Unverifiable)
            return kRefused;
        run.Begin();
        RemovalStep step;
        for (int i = run.GetFirst(); i < run.GetCount(); ++i) {
            PrepareRemovalStep(run.GetLine(i), scope.ProgramsFolder(), &step);
            run.Undo(step);
        }
        run.Finish();
        if (restartNeeded)
            *restartNeeded = run.RestartNeeded();
        return run.Interrupted() ? kFinished : kRemoved;
    }
};

TEST_F(RemovalRun, WholeRemovalKeepsTheRecordToTheEndAndTheKeyLast)
{
    const Machine before = Snapshot();
    ASSERT_NO_FATAL_FAILURE(Install());
    const int lines = static_cast<int>(testtext::SplitLines(ReadFile("C:/MyApp/install.log")).size());
    CountChanges();
    EXPECT_EQ(kRemoved, Remove());
    EXPECT_EQ(before, Snapshot());

    // The log goes after every line, the key after the log's directory; a
    // count follows each line, and only the backup's rename is flushed.
    const std::vector<std::string>& ops = fake::Changes();
    ASSERT_GE(ops.size(), 3u);
    const std::string record = std::string("setvalue ") + kProductKey + "\\" + kRemovalValueName;
    EXPECT_EQ(std::string("deletekey ") + kProductKey, ops.back());
    EXPECT_EQ("rmdir C:\\MyApp", ops[ops.size() - 2]);
    EXPECT_EQ(std::string("delete ") + kLog, ops[ops.size() - 3]);
    int records = 0, keyDeletions = 0;
    for (const std::string& op : ops) {
        records += op == record;
        keyDeletions += op.compare(0, 9, "deletekey") == 0;
    }
    EXPECT_EQ(1, keyDeletions);
    EXPECT_EQ(1, fake::KeyFlushes());
    // One count to begin with and one per line of the log.
    EXPECT_EQ(10, lines);
    EXPECT_EQ(1 + lines, records);
}

// The run is killed before its k-th change, for every k; a second run
// (through the same command) finishes it and says so.
TEST_F(RemovalRun, KilledAtAnyStepIsFinishedByTheNextStart)
{
    const Machine before = Snapshot();
    ASSERT_NO_FATAL_FAILURE(Install());
    const Machine installed = Snapshot();
    CountChanges();
    ASSERT_EQ(kRemoved, Remove());
    const int total = ChangesCounted();
    ASSERT_GT(total, 20);

    for (int k = 1; k <= total + 1; ++k) {
        SCOPED_TRACE(testing::Message() << "killed before change " << k << " of " << total);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(Install());
        ASSERT_EQ(installed, Snapshot());
        CountChanges(k);
        const Outcome first = Remove();
        const bool stopped = k <= total;
        CountChanges();
        const Outcome second = Remove();
        EXPECT_EQ(before, Snapshot());
        if (!stopped) {
            EXPECT_EQ(kRemoved, first);
            EXPECT_EQ(kUnreadable, second);
        } else if (k > 2) {
            // Past the first count the second start knows it finishes a removal.
            EXPECT_EQ(kFinished, second);
        }
        // A third start finds nothing left.
        EXPECT_EQ(kUnreadable, Remove());
    }
}

// The installer's start finishes a removal that was killed anywhere once
// its record was begun, as the uninstaller's next start would; before that
// there is no removal to finish, and the installation is as it was.
TEST_F(RemovalRun, KilledRemovalIsFinishedByTheInstallersStart)
{
    const Machine before = Snapshot();
    ASSERT_NO_FATAL_FAILURE(Install());
    const Machine installed = Snapshot();
    CountChanges();
    ASSERT_EQ(kRemoved, Remove());
    const int total = ChangesCounted();

    int finished = 0;
    for (int k = 1; k <= total; ++k) {
        SCOPED_TRACE(testing::Message() << "killed before change " << k << " of " << total);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(Install());
        CountChanges(k);
        Remove();
        CountChanges();
        const bool recorded = fake::Registry().count(kProductKey) &&
                              fake::Registry()[kProductKey].count(kRemovalValueName);
        const int found = CRemovalRun::FinishInterrupted(CInstallScope::Machine(), "MyApp");
        EXPECT_EQ(recorded ? 1 : 0, found);
        EXPECT_TRUE(found ? before == Snapshot() : installed == Snapshot());
        finished += found;
        // Nothing is left for a second start.
        EXPECT_EQ(0, CRemovalRun::FinishInterrupted(CInstallScope::Machine(), "MyApp"));
    }
    EXPECT_GT(finished, total / 2);
}

// The one operation that fails, for every k of the record's own (the
// counts, the log's deletion, the key's): the removal still ends whole,
// at once or at the next start. (A line's own action that fails is passed
// over, as it always was.)
TEST_F(RemovalRun, RecordOperationThatFailsIsMadeGoodByTheNextStart)
{
    const Machine before = Snapshot();
    ASSERT_NO_FATAL_FAILURE(Install());
    CountChanges();
    ASSERT_EQ(kRemoved, Remove());
    const std::vector<std::string> ops = fake::Changes();
    int cases = 0;
    for (size_t k = 1; k <= ops.size(); ++k) {
        const std::string& op = ops[k - 1];
        if (op.compare(0, 8, "setvalue") != 0 && op.compare(0, 9, "deletekey") != 0 &&
            op != std::string("delete ") + kLog)
            continue;
        ++cases;
        SCOPED_TRACE(testing::Message() << "operation " << k << " fails: " << op);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(Install());
        CountChanges(0, static_cast<int>(k));
        Remove();
        CountChanges();
        Remove();
        EXPECT_EQ(before, Snapshot());
    }
    EXPECT_EQ(13, cases);   // 11 counts, the log and the key
}

// The next start checks the log as the first did: a log changed while its
// removal was stopped is refused and nothing more is removed.
TEST_F(RemovalRun, ChangedLogOfAStoppedRemovalIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    CountChanges(8);
    Remove();
    CountChanges();
    ASSERT_TRUE(Exists("C:/MyApp/install.log"));
    std::string log = ReadFile("C:/MyApp/install.log");
    log += "CopyFile C:\\WINDOWS\\ZAPREM.EXE\n";
    WriteFile("C:/MyApp/install.log", log);
    const Machine stopped = Snapshot();
    EXPECT_EQ(kRefused, Remove());
    EXPECT_EQ(stopped, Snapshot());
}

// A count that another check value's log left (an installation made since
// over a stopped removal) is none: the new log is removed from its top.
TEST_F(RemovalRun, CountOfAnotherLogIsNone)
{
    const Machine before = Snapshot();
    ASSERT_NO_FATAL_FAILURE(Install());
    fake::Registry()[kProductKey][kRemovalValueName] =
        "9 0000000000000000000000000000000000000000000000000000000000000000";
    EXPECT_EQ(kRemoved, Remove());
    EXPECT_EQ(before, Snapshot());
}

// A log that no key checks has no record: it is deleted before its first
// line and undone in one pass, its key where its line stands.
TEST_F(RemovalRun, UncheckedLogIsRemovedInOnePassAsBefore)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    fake::Registry()[kProductKey].erase(kLogCheckValueName);
    CountChanges();
    EXPECT_EQ(kRemoved, Remove());
    const std::vector<std::string>& ops = fake::Changes();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(std::string("delete ") + kLog, ops[1]);
    for (const std::string& op : ops)
        EXPECT_EQ(std::string::npos, op.find(kRemovalValueName)) << op;
    EXPECT_FALSE(fake::Registry().count(kProductKey));
    EXPECT_FALSE(Exists("C:/MyApp/install.log"));
}

// A program file held while the product is removed: it cannot be deleted,
// so it is renamed aside in its directory (or, when it cannot even be
// renamed, kept under its name) and, with that directory, deleted at the
// next restart; the rest goes now, the key too. After the restart the
// machine is as before the installation.
TEST_F(RemovalRun, HeldFileIsDeletedAtTheRestartWithItsDirectory)
{
    struct Case
    {
        const char* name;
        bool renamable;
    };
    const Case cases[] = {{"held, may be renamed", true}, {"held, not even renamable", false}};
    const Machine before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Install());
        if (c.renamable)
            fake::HoldRenamable("C:\\MyApp\\APP.EXE");
        else
            fake::HoldOpen("C:\\MyApp\\APP.EXE");
        int restartNeeded = 0;
        EXPECT_EQ(kRemoved, Remove(kLog, &restartNeeded));
        EXPECT_EQ(1, restartNeeded);
        EXPECT_FALSE(fake::Registry().count(kProductKey));
        EXPECT_FALSE(Exists("C:/MyApp/install.log"));
        EXPECT_EQ("the user's conf", ReadFile("C:/MyApp/CONF.INI"));
        const std::vector<std::string> pending = fake::PendingDeletions();
        ASSERT_EQ(2u, pending.size()) << testing::PrintToString(pending);
        if (c.renamable) {
            EXPECT_FALSE(Exists("C:/MyApp/APP.EXE"));
            EXPECT_EQ(0u, pending[0].find("C:\\MyApp\\zap")) << pending[0];
        } else {
            EXPECT_EQ("C:\\MyApp\\APP.EXE", pending[0]);
        }
        EXPECT_EQ("ours: 00%MAINDIR%\\APP.EXE", ReadFile(fake::LocalPath(pending[0])));
        EXPECT_EQ("C:\\MyApp", pending[1]);
        // The user's files keep the directory at the restart; theirs go first.
        fake::Restart();
        EXPECT_EQ(before, Snapshot());
    }
}

// A file that cannot be deleted although the look finds it free (the
// system refuses for another reason) is not deferred: it stays, as before,
// and nothing waits for a restart.
TEST_F(RemovalRun, FileThatIsNotHeldIsNotDeferred)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    fake::HoldOpen("C:\\MyApp\\APP.EXE");
    fake::HideFromLook("C:\\MyApp\\APP.EXE");
    int restartNeeded = 1;
    EXPECT_EQ(kRemoved, Remove(kLog, &restartNeeded));
    EXPECT_EQ(0, restartNeeded);
    EXPECT_TRUE(fake::PendingDeletions().empty());
    EXPECT_TRUE(Exists("C:/MyApp/APP.EXE"));
}

}  // namespace
}  // namespace enginetest
