// Reinstalling and upgrading one product: the earlier installation found
// through its Uninstall key, its directory offered again, the user's backups
// kept, and one log (the union) that undoes both installations.
#include "EngineFixture.h"

#include "engine/LogSeal.h"
#include "engine/LogUnion.h"

namespace enginetest {
namespace {

const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp";

struct Row
{
    std::string row;            // as the record holds it
    std::string body;           // for a file row
};

class Reinstall : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        mkdir("C:/WINDOWS", 0777);
        ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    }

    // One installation of product MyApp: the rows, a menu folder with a
    // shortcut, both run entries and the uninstaller. destination null: the
    // one the engine offers (the earlier installation's, else C:\MyApp).
    // Returns the engine's failure count; *offered gets what was offered.
    int Install(const std::vector<Row>& rows, const char* version, const char* destination = nullptr,
                std::string* offered = nullptr, int* found = nullptr)
    {
        CProjectRecord record;
        CInstallEngine engine(record);
        record.m_product = "MyApp";
        record.m_version = version;
        record.m_company = "Acme";
        engine.m_destDir = "C:\\MyApp";
        record.m_windowsDir = "C:\\WINDOWS";
        record.m_systemDir = "C:\\WINDOWS\\SYSTEM";
        record.m_programFilesDir = "C:\\Program Files";
        record.m_installUninstaller = 1;
        record.m_runEntryEarly = "early";
        record.m_runEntryLate = "%MAINDIR%\\APP.EXE /setup";
        std::string package;
        for (const Row& r : rows) {
            record.m_files.Add(r.row.c_str());
            if (r.row[0] == '0')
                package += CompressedBody(r.body);
        }
        AddFolderObject(record, "MyApp", "<MYAPP>");
        AddProgramObject(record, version[0] == '1' ? "MyApp" : "MyApp Two", "MyApp", "%MAINDIR%\\APP.EXE");
        Attach(record, package + StoredBody("uninstaller"));
        const int earlier = engine.FindEarlierInstallation();
        if (found)
            *found = earlier;
        if (offered)
            *offered = static_cast<const char*>(engine.m_destDir);
        engine.RunInstallation(destination, nullptr, 0);
        for (int i = 0; i < engine.m_journal.GetFailureCount(); ++i)
            ADD_FAILURE() << "failed: " << engine.m_journal.GetFailurePath(i);
        return engine.m_journal.GetFailureCount();
    }
};

const std::vector<Row> kVersion1 = {
    {"1 %MAINDIR%\\docs", ""},
    {"00%MAINDIR%\\APP.EXE", "app 1"},
    {"03%MAINDIR%\\CONF.INI", "our conf"},
    {"01%MAINDIR%\\KEEP.DAT", "keep"},
    {"00%MAINDIR%\\docs\\OLD.TXT", "old"},
    {"00%MAINDIR%\\docs\\CHANGED.TXT", "changed 1"},
};

// Version 2 drops docs\OLD.TXT, adds NEW.TXT and changes CHANGED.TXT.
const std::vector<Row> kVersion2 = {
    {"1 %MAINDIR%\\docs", ""},
    {"00%MAINDIR%\\APP.EXE", "app 2"},
    {"03%MAINDIR%\\CONF.INI", "our conf 2"},
    {"01%MAINDIR%\\KEEP.DAT", "keep"},
    {"00%MAINDIR%\\docs\\CHANGED.TXT", "changed 2"},
    {"00%MAINDIR%\\NEW.TXT", "new"},
};

const char kFirstLog[] =
    "Application MyApp 1.0\n"
    "Run %MAINDIR%\\APP.EXE /setup\n"
    "CreateObject MyApp\\MyApp.lnk\n"
    "CreateFolder MyApp\n"
    "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp\n"
    "CopyFile C:\\MyApp\\docs\\CHANGED.TXT\n"
    "CopyFile C:\\MyApp\\docs\\OLD.TXT\n"
    "CopyFile C:\\MyApp\\KEEP.DAT\n"
    "CopyFile C:\\MyApp\\CONF.INI\n"
    "Rename \"C:\\MyApp\\CONF.INI\" \"C:\\MyApp\\CONF.bak\"\n"
    "CopyFile C:\\MyApp\\APP.EXE\n"
    "CreateFolder C:\\MyApp\\docs\n"
    "CreateFolder C:\\MyApp\n"
    "Run early\n";

// The same package again: the user's CONF.bak is kept, ours replaced, and the
// log is the very log of one installation, every row kept in its place (the
// if-newer row skipped this time included).
TEST_F(Reinstall, SamePackageTwiceWritesTheLogOfOneInstallation)
{
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    WriteFile("C:/MyApp/CONF.INI", "the user's conf");
    int found = -1;
    ASSERT_EQ(0, Install(kVersion1, "1.0", nullptr, nullptr, &found));
    EXPECT_EQ(0, found);
    ASSERT_EQ(kFirstLog, ReadFile("C:/MyApp/install.log"));
    ASSERT_EQ("the user's conf", ReadFile("C:/MyApp/CONF.bak"));

    for (int again = 0; again < 2; ++again) {
        std::string offered;
        ASSERT_EQ(0, Install(kVersion1, "1.0", nullptr, &offered, &found));
        EXPECT_EQ(1, found);
        EXPECT_EQ("C:\\MyApp", offered);
        EXPECT_EQ(kFirstLog, ReadFile("C:/MyApp/install.log"));
        EXPECT_EQ("the user's conf", ReadFile("C:/MyApp/CONF.bak"));
        EXPECT_EQ("our conf", ReadFile("C:/MyApp/CONF.INI"));
    }
}

// A CONF.bak of the user's own, there before the first installation, is no
// backup of ours: the first installation backs CONF.INI up to CONF.1.bak, and
// every later one keeps that backup and writes the log of one installation.
TEST_F(Reinstall, UsersOwnBackupNameIsPassedOverAndKept)
{
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    WriteFile("C:/MyApp/CONF.INI", "the user's conf");
    WriteFile("C:/MyApp/CONF.bak", "the user's own backup");
    ASSERT_EQ(0, Install(kVersion1, "1.0"));
    std::string expected = kFirstLog;
    const std::string plain = "\"C:\\MyApp\\CONF.bak\"";
    expected.replace(expected.find(plain), plain.size(), "\"C:\\MyApp\\CONF.1.bak\"");
    ASSERT_EQ(expected, ReadFile("C:/MyApp/install.log"));
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(0, Install(again == 0 ? kVersion1 : kVersion2, again == 0 ? "1.0" : "2.0"));
        if (again == 0) {
            EXPECT_EQ(expected, ReadFile("C:/MyApp/install.log"));
        }
        EXPECT_EQ("the user's conf", ReadFile("C:/MyApp/CONF.1.bak"));
        EXPECT_EQ("the user's own backup", ReadFile("C:/MyApp/CONF.bak"));
        EXPECT_FALSE(Exists("C:/MyApp/CONF.2.bak"));
    }
    EXPECT_NE(std::string::npos, ReadFile("C:/MyApp/install.log")
                                     .find("CopyFile C:\\MyApp\\CONF.INI\nRename \"C:\\MyApp\\CONF.INI\" "
                                           "\"C:\\MyApp\\CONF.1.bak\"\n"));
}

// The earlier log is trusted only when its check value matches, as zaprem
// trusts it: one that a line was added to or changed in, or whose check value
// is "none", is not merged and not deleted (the new log, going where it is,
// keeps it as install-changed.log), and the installation is a fresh one; a
// log whose key holds no check value is merged as before.
TEST_F(Reinstall, AnEarlierLogIsTrustedOnlyWhenItsCheckValueMatches)
{
    const std::string forged = "CopyFile C:\\WINDOWS\\victim.dll";
    struct Case
    {
        const char* name;
        const char* earlierDir;     // where version 1 went
        int addLine;                // 1: add the forged line; 0: change APP.EXE's to it
        const char* check;          // the stored check value after the forgery; null: as sealed
        int trusted;
    } cases[] = {
        {"a line added, another directory", "C:\\Elsewhere", 1, nullptr, 0},
        {"a line changed, the same directory", "C:\\MyApp", 0, nullptr, 0},
        {"a check value that matches no log", "C:\\MyApp", 1, "none", 0},
        {"no check value: merged as before", "C:\\MyApp", 1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("C:/MyApp");
        RemoveTree("C:/Elsewhere");
        fake::Registry().erase(kProductKey);
        WriteFile("C:/WINDOWS/victim.dll", "a system file");
        ASSERT_EQ(0, Install(kVersion1, "1.0", c.earlierDir));
        const std::string earlierLog = std::string(c.earlierDir) + "\\install.log";
        const std::string earlierPath = fake::LocalPath(earlierLog);
        std::string log = ReadFile(earlierPath);
        if (c.addLine) {
            log = forged + "\n" + log;
        } else {
            const std::string app = "CopyFile C:\\MyApp\\APP.EXE";
            ASSERT_NE(std::string::npos, log.find(app));
            log.replace(log.find(app), app.size(), forged);
        }
        WriteFile(earlierPath, log);
        if (c.check && c.check[0] == 0)
            fake::Registry()[kProductKey].erase(kLogCheckValueName);
        else if (c.check)
            fake::Registry()[kProductKey][kLogCheckValueName] = c.check;

        CProjectRecord record;
        record.m_product = "MyApp";
        record.m_destDir = "C:\\MyApp";
        CInstallEngine probe(record);
        EXPECT_EQ(c.trusted, probe.OfferDestination());
        EXPECT_EQ(c.trusted ? "" : earlierLog, static_cast<const char*>(probe.m_refusedLog));
        EXPECT_EQ(c.trusted ? c.earlierDir : "C:\\MyApp", std::string(probe.m_destDir));

        std::string offered;
        int found = -1;
        ASSERT_EQ(0, Install(kVersion1, "1.0", nullptr, &offered, &found));
        EXPECT_EQ(c.trusted, found);
        const std::string fresh = ReadFile("C:/MyApp/install.log");
        EXPECT_EQ(c.trusted, fresh.find(forged) != std::string::npos) << fresh;
        if (!c.trusted) {
            EXPECT_EQ(0u, fresh.find("Application MyApp 1.0\n")) << fresh;
            const std::string kept = std::string(c.earlierDir) == "C:\\MyApp" ? "C:/MyApp/install-changed.log" : earlierPath;
            EXPECT_EQ(log, ReadFile(kept)) << "the refused log is left for an administrator";
        }
    }
}

// Without a file of the user's, the backup row's target is the product's own
// on the second run: replaced with no backup, so nothing of ours comes back
// on removal, and the log is again the log of one installation.
TEST_F(Reinstall, OurOwnFileIsNotBackedUp)
{
    ASSERT_EQ(0, Install(kVersion1, "1.0"));
    const std::string first = ReadFile("C:/MyApp/install.log");
    EXPECT_EQ(std::string::npos, first.find("Rename"));
    ASSERT_EQ(0, Install(kVersion1, "1.0"));
    EXPECT_EQ(first, ReadFile("C:/MyApp/install.log"));
    EXPECT_FALSE(Exists("C:/MyApp/CONF.bak"));
}

// Version 2 over version 1: the new run's lines as they are, then what only
// version 1 wrote (the dropped file, the shortcut of the old title); the
// directories holding those move below them.
TEST_F(Reinstall, UpgradeKeepsWhatOnlyTheEarlierVersionWroteRemovable)
{
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    WriteFile("C:/MyApp/CONF.INI", "the user's conf");
    ASSERT_EQ(0, Install(kVersion1, "1.0"));
    ASSERT_EQ(0, Install(kVersion2, "2.0"));
    EXPECT_EQ("Application MyApp 2.0\n"
              "Run %MAINDIR%\\APP.EXE /setup\n"
              "CreateObject MyApp\\MyApp Two.lnk\n"
              "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp\n"
              "CopyFile C:\\MyApp\\NEW.TXT\n"
              "CopyFile C:\\MyApp\\docs\\CHANGED.TXT\n"
              "CopyFile C:\\MyApp\\KEEP.DAT\n"
              "CopyFile C:\\MyApp\\CONF.INI\n"
              "Rename \"C:\\MyApp\\CONF.INI\" \"C:\\MyApp\\CONF.bak\"\n"
              "CopyFile C:\\MyApp\\APP.EXE\n"
              "Run early\n"
              "CreateObject MyApp\\MyApp.lnk\n"
              "CopyFile C:\\MyApp\\docs\\OLD.TXT\n"
              "CreateFolder C:\\MyApp\\docs\n"
              "CreateFolder C:\\MyApp\n"
              "CreateFolder MyApp\n",
              ReadFile("C:/MyApp/install.log"));
    EXPECT_EQ("the user's conf", ReadFile("C:/MyApp/CONF.bak"));
    EXPECT_EQ("our conf 2", ReadFile("C:/MyApp/CONF.INI"));
    EXPECT_EQ("changed 2", ReadFile("C:/MyApp/docs/CHANGED.TXT"));
    const fake::Key& values = fake::Registry()[kProductKey];
    EXPECT_EQ("2.0", values.at("DisplayVersion"));
    EXPECT_EQ("C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log", values.at("UninstallString"));
}

// The entry's size is that of the product's files after the run: every file
// the merged log names, those only the earlier version wrote and those this
// run left as they were (an if-newer row) included.
TEST_F(Reinstall, EstimatedSizeCountsEveryFileTheMergedLogNames)
{
    const std::string k = std::string(1024, 'k');
    const std::vector<Row> first = {
        {"00%MAINDIR%\\A.DAT", k + k},
        {"00%MAINDIR%\\DROPPED.DAT", k},
        {"01%MAINDIR%\\KEPT.DAT", k + k + k},
    };
    const std::vector<Row> second = {
        {"00%MAINDIR%\\A.DAT", k},
        {"01%MAINDIR%\\KEPT.DAT", k + k + k},
        {"00%MAINDIR%\\NEW.DAT", k},
    };
    ASSERT_EQ(0, Install(first, "1.0"));
    EXPECT_EQ("dword:6", fake::Registry()[kProductKey]["EstimatedSize"]);
    // A 1, KEPT 3 (not written again), NEW 1, DROPPED 1.
    ASSERT_EQ(0, Install(second, "2.0"));
    EXPECT_EQ("dword:6", fake::Registry()[kProductKey]["EstimatedSize"]);
    ASSERT_EQ(0, Install(first, "1.0"));
    // A 2, DROPPED 1, KEPT 3, and NEW 1 from the log before.
    EXPECT_EQ("dword:7", fake::Registry()[kProductKey]["EstimatedSize"]);
}

// Into another directory: the earlier log is merged the same way, its
// directory goes last, and the earlier log is deleted once the new one is
// written (with the list of failures an unattended run left beside it).
TEST_F(Reinstall, UpgradeIntoAnotherDirectoryMergesAndRetiresTheEarlierLog)
{
    ASSERT_EQ(0, Install(kVersion1, "1.0"));
    WriteFile("C:/MyApp/install-failures.txt", "an earlier list");
    std::string offered;
    ASSERT_EQ(0, Install(kVersion2, "2.0", "C:\\Apps\\MyApp", &offered));
    EXPECT_EQ("C:\\MyApp", offered);
    EXPECT_FALSE(Exists("C:/MyApp/install.log"));
    EXPECT_FALSE(Exists("C:/MyApp/install-failures.txt"));
    const std::string log = ReadFile("C:/Apps/MyApp/install.log");
    const std::string tail = "Run early\n"
                             "CreateObject MyApp\\MyApp.lnk\n"
                             "CopyFile C:\\MyApp\\docs\\CHANGED.TXT\n"
                             "CopyFile C:\\MyApp\\docs\\OLD.TXT\n"
                             "CopyFile C:\\MyApp\\KEEP.DAT\n"
                             "CopyFile C:\\MyApp\\CONF.INI\n"
                             "CopyFile C:\\MyApp\\APP.EXE\n"
                             "CreateFolder C:\\MyApp\\docs\n"
                             "CreateFolder C:\\MyApp\n"
                             "CreateFolder MyApp\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(tail, log.substr(log.size() - tail.size())) << log;
    EXPECT_EQ(0u, log.find("Application MyApp 2.0\n"));
    EXPECT_NE(std::string::npos, log.find("CreateFolder C:\\Apps\\MyApp\nRun early\n")) << log;
    // The next run finds the new directory.
    std::string again;
    ASSERT_EQ(0, Install(kVersion2, "2.0", nullptr, &again));
    EXPECT_EQ("C:\\Apps\\MyApp", again);
    EXPECT_EQ(log, ReadFile("C:/Apps/MyApp/install.log"));
}

// No earlier log to read: a fresh installation, with the record's directory.
TEST_F(Reinstall, WithoutAReadableEarlierLogTheInstallationIsFresh)
{
    const struct
    {
        const char* name;
        const char* uninstallString;
    } cases[] = {
        {"log gone", "C:\\WINDOWS\\zaprem.exe C:\\Gone\\install.log"},
        {"no uninstaller named", "C:\\WINDOWS\\other.exe C:\\MyApp\\install.log"},
        {"no log named", "C:\\WINDOWS\\zaprem.exe C:\\MyApp\\notes.txt"},
    };
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    WriteFile("C:/MyApp/notes.txt", "CopyFile C:\\MyApp\\x\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Registry()[kProductKey]["UninstallString"] = c.uninstallString;
        CProjectRecord record;
        CInstallEngine engine(record);
        record.m_product = "MyApp";
        engine.m_destDir = "C:\\Default";
        EXPECT_EQ(0, engine.FindEarlierInstallation());
        EXPECT_STREQ("C:\\Default", engine.m_destDir);
        EXPECT_EQ(0, engine.m_earlierLog.GetSize());
    }
}

// A backup an earlier installation made is never written over: not by a row
// whose target it is, nor by a second row whose backup it would be.
TEST_F(Reinstall, EarlierBackupsAreNeverWrittenOver)
{
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    WriteFile("C:/MyApp/CONF.INI", "the user's conf");
    ASSERT_EQ(0, Install({{"03%MAINDIR%\\CONF.INI", "ours"}}, "1.0"));

    CProjectRecord record;
    CInstallEngine engine(record);
    record.m_product = "MyApp";
    record.m_version = "2.0";
    engine.m_destDir = "C:\\MyApp";
    record.m_files.Add("03%MAINDIR%\\CONF.INI");
    record.m_files.Add("03%MAINDIR%\\CONF.CFG");
    record.m_files.Add("00%MAINDIR%\\conf.bak");
    WriteFile("C:/MyApp/CONF.CFG", "another of the user's files");
    Attach(record, CompressedBody("ours 2") + CompressedBody("cfg") + CompressedBody("over the backup"));
    ASSERT_EQ(1, engine.FindEarlierInstallation());
    engine.RunInstallation(nullptr, nullptr, 0);
    EXPECT_EQ(2, engine.m_journal.GetFailureCount());
    EXPECT_EQ("the user's conf", ReadFile("C:/MyApp/CONF.bak"));
    EXPECT_EQ("another of the user's files", ReadFile("C:/MyApp/CONF.CFG"));
    EXPECT_EQ("ours 2", ReadFile("C:/MyApp/CONF.INI"));
    // Removal still gives CONF.INI back from the one backup.
    const std::string log = ReadFile("C:/MyApp/install.log");
    EXPECT_NE(std::string::npos,
              log.find("CopyFile C:\\MyApp\\CONF.INI\nRename \"C:\\MyApp\\CONF.INI\" \"C:\\MyApp\\CONF.bak\"\n"))
        << log;
}

// ---------------------------------------------------------------- the union itself

std::vector<std::string> Merge(const std::vector<std::string>& freshFile, const std::vector<std::string>& earlier)
{
    CInstallJournal journal;
    CStringArray old;
    for (auto it = freshFile.rbegin(); it != freshFile.rend(); ++it)
        journal.AddRead(it->c_str());
    for (const std::string& line : earlier)
        old.Add(line.c_str());
    MergeLogLines(journal, old);
    std::vector<std::string> file;
    for (int i = journal.GetCount() - 1; i >= 0; --i)
        file.push_back(static_cast<const char*>(journal.GetLine(i)));
    return file;
}

TEST(LogUnion, EarlierLinesFollowAndTheirDirectoriesGoAfterThem)
{
    const struct
    {
        const char* name;
        std::vector<std::string> fresh, earlier, expected;   // in file order
    } cases[] = {
        {"the same lines in another case: nothing moves",
         {"Application A 2", "CreateFolder Menu", "CopyFile C:\\A\\x", "CreateFolder C:\\A"},
         {"application A 1", "createfolder menu", "COPYFILE c:\\a\\X", "CreateFolder C:\\A", ""},
         {"Application A 2", "CreateFolder Menu", "CopyFile C:\\A\\x", "CreateFolder C:\\A"}},
        {"a file and a shortcut of the earlier version only",
         {"Application A 2", "CreateFolder Menu", "CreateFolder C:\\A\\sub", "CreateFolder C:\\A", "Run e"},
         {"Application A 1", "CreateObject Menu\\Old.lnk", "CreateFolder Menu", "CopyFile C:\\A\\sub\\old",
          "CreateFolder C:\\A\\sub", "CreateFolder C:\\A", "Run e"},
         {"Application A 2", "Run e", "CreateObject Menu\\Old.lnk", "CopyFile C:\\A\\sub\\old",
          "CreateFolder C:\\A\\sub", "CreateFolder C:\\A", "CreateFolder Menu"}},
        {"a restoring rename stays behind the file it restores",
         {"Application A 2", "CopyFile C:\\A\\c.ini", "CreateFolder C:\\A"},
         {"Application A 1", "CopyFile C:\\A\\c.ini", "Rename \"C:\\A\\c.ini\" \"C:\\A\\c.bak\""},
         {"Application A 2", "CopyFile C:\\A\\c.ini", "Rename \"C:\\A\\c.ini\" \"C:\\A\\c.bak\"",
          "CreateFolder C:\\A"}},
        {"another directory: the earlier one and its files after the new ones",
         {"Application A 2", "CopyFile D:\\B\\x", "CreateFolder D:\\B"},
         {"Application A 1", "CopyFile C:\\A\\x", "CopyFile C:\\A\\d\\y", "CreateFolder C:\\A\\d",
          "CreateFolder C:\\A"},
         {"Application A 2", "CopyFile D:\\B\\x", "CreateFolder D:\\B", "CopyFile C:\\A\\x", "CopyFile C:\\A\\d\\y",
          "CreateFolder C:\\A\\d", "CreateFolder C:\\A"}},
        {"a new destination inside the earlier one",
         {"Application A 2", "CopyFile C:\\A\\New\\x", "CreateFolder C:\\A\\New"},
         {"Application A 1", "CopyFile C:\\A\\x", "CreateFolder C:\\A"},
         {"Application A 2", "CopyFile C:\\A\\New\\x", "CreateFolder C:\\A\\New", "CopyFile C:\\A\\x",
          "CreateFolder C:\\A"}},
        {"the earlier destination inside the new one, written with a trailing separator",
         {"Application A 2", "CopyFile C:\\A\\y", "CreateFolder C:\\A\\", "Run e"},
         {"Application A 1", "CopyFile C:\\A\\Old\\x", "CreateFolder C:\\A\\Old"},
         {"Application A 2", "CopyFile C:\\A\\y", "Run e", "CopyFile C:\\A\\Old\\x", "CreateFolder C:\\A\\Old",
          "CreateFolder C:\\A\\"}},
        {"lines that name the same files as Windows compares names: nothing is taken twice",
         {"Application A 2", "CopyFile C:\\A\\\xC9t\xE9.txt", "CreateFolder C:\\A\\Sub", "CreateFolder C:\\A"},
         {"Application A 1", "CopyFile c:\\a\\\xE9T\xC9.TXT.", "CreateFolder C:/A//sub ", "CreateFolder C:\\A."},
         {"Application A 2", "CopyFile C:\\A\\\xC9t\xE9.txt", "CreateFolder C:\\A\\Sub", "CreateFolder C:\\A"}},
        {"an earlier file below a directory named otherwise: the directory still goes after it",
         {"Application A 2", "CreateFolder C:\\A\\Sub", "CreateFolder C:\\A"},
         {"Application A 1", "CopyFile c:\\a.\\SUB \\old"},
         {"Application A 2", "CopyFile c:\\a.\\SUB \\old", "CreateFolder C:\\A\\Sub", "CreateFolder C:\\A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Merge(c.fresh, c.earlier));
    }
}

TEST(LogUnion, SameDirectoryText)
{
    EXPECT_TRUE(SameDirectoryText("C:\\Apps\\MyApp", "c:/apps//myapp\\"));
    EXPECT_FALSE(SameDirectoryText("C:\\Apps\\MyApp", "C:\\Apps\\MyApp2"));
    EXPECT_TRUE(SameDirectoryText("C:\\Apps\\\xC9t\xE9", "C:\\apps.\\\xE9T\xC9 "));
}

}  // namespace
}  // namespace enginetest
