// Install scopes: where each kind puts its keys, uninstaller, shortcuts and
// journal; which scope a package goes into (its declaration, the switches,
// elevation, an earlier installation); the elevation it asks for; and how
// the uninstaller finds the scope of a log.
#include "tests/host/EngineFixture.h"

#include "engine/InstallSession.h"
#include "engine/LogSeal.h"
#include "engine/ScopeChoice.h"
#include "package/PackageLayout.h"

namespace enginetest {
namespace {

// Drives the scope code against the fake platform and checks both what it decides and what it
// leaves behind. Tables feed ChooseInstallScope, then EnterInstallScope, which puts the chosen
// scope into a session's engine or hands the command line to an elevated run. The later tests
// carry out whole installations and let FindLogScope read the scope back from the keys they wrote.
// The fake's registry, elevation and folders are shared between tests, so a case starts from a
// reset and seeds its keys before the call it checks. Both roots use this same subkey, so only the
// PlatRoot tells a machine's installation from a user's.
const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp";

TEST(ScopeKinds, KeysUninstallerAndProgramsFolderOfEachKind)
{
    fake::Reset();
    const struct
    {
        CInstallScope scope;
        CInstallScope::Kind kind;
        PlatRoot root;
        const char* uninstallerDir;     // for Windows directory W and destination D
        const char* programs;           // the folder its reader gives
        const char* scopeValue;         // null: none written
    } cases[] = {
        {CInstallScope::Machine(), CInstallScope::kMachine, PlatRoot::Machine, "W", "C:\\Programs", nullptr},
        {CInstallScope::AllUsers(), CInstallScope::kAllUsers, PlatRoot::Machine, "W", "C:\\All Users\\Programs", "machine"},
        {CInstallScope::User(), CInstallScope::kUser, PlatRoot::User, "D", "C:\\Programs", "user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(c.kind, c.scope.GetKind());
        // A ScopeChoice carries only a kind, so OfKind has to give back the very scope that kind
        // came from.
        EXPECT_EQ(c.kind, CInstallScope::OfKind(c.kind).GetKind());
        EXPECT_EQ(static_cast<int>(c.root), static_cast<int>(c.scope.Root()));
        EXPECT_EQ(c.root == PlatRoot::Machine, c.scope.IsMachineWide() != 0);
        EXPECT_STREQ("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", c.scope.UninstallKey());
        EXPECT_STREQ(c.uninstallerDir, c.scope.UninstallerDirectory("W", "D"));
        // Filled beforehand so that a reader which returns 1 without writing the buffer fails the
        // comparison below.
        char folder[260] = "Overwrite Me";
        ASSERT_EQ(1, c.scope.GetProgramsFolder(folder, sizeof folder));
        EXPECT_STREQ(c.programs, folder);
        // Null is the agreed sign that the key gets no scope value. Note that "machine" belongs to
        // kAllUsers; kMachine is known by the value's absence.
        if (c.scopeValue)
            EXPECT_STREQ(c.scopeValue, c.scope.ScopeValue());
        else
            EXPECT_EQ(nullptr, c.scope.ScopeValue());
    }
}

// An earlier installation of MyApp below root, its key saying scopeValue
// (null: nothing).
void Installed(PlatRoot root, const char* scopeValue = nullptr)
{
    // The same string serves both roots, although a user's uninstaller would lie in its
    // destination. The rows with kInUser still expect kUser, so the root that holds the key
    // decides, not the path in it.
    fake::Registry(root)[kProductKey]["UninstallString"] = "C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log";
    // This value is all that separates kInAllUsers from kInMachine in the table below: with
    // "machine" a package declared kScopeMachine gets kAllUsers, without it kMachine.
    if (scopeValue)
        fake::Registry(root)[kProductKey][CInstallScope::kScopeValueName] = scopeValue;
}

TEST(ScopeChoiceTable, DeclarationSwitchesElevationAndEarlierInstallation)
{
    using K = CInstallScope;
    // With "away" the kind is that of the installation found, not of the one asked for: a
    // kScopeUser package with an earlier kInAllUsers gives InstalledElsewhere and kAllUsers.
    const ScopeVerdict ok = ScopeVerdict::Install, bad = ScopeVerdict::SwitchRefused,
                       away = ScopeVerdict::InstalledElsewhere;
    // kInBoth puts a key below each root. An installation in the other scope then does no harm, as
    // long as one lies in the declared scope: kScopeUser gives kUser and kScopeMachine gives
    // kAllUsers. For kScopeEither the machine's key wins, even without elevation.
    enum Earlier { kNone, kInMachine, kInAllUsers, kInUser, kInBoth };
    const struct
    {
        // One of the kScope constants, or -1 for a package that declares nothing.
        int declared;
        Earlier earlier;
        int allUsers, currentUser, elevated;
        ScopeVerdict verdict;
        K::Kind kind;
    } cases[] = {
        // No declaration: the machine as the record has it, whoever runs it.
        {-1, kNone, 0, 0, 0, ok, K::kMachine},
        {-1, kNone, 1, 0, 1, ok, K::kMachine},
        {-1, kNone, 0, 1, 1, bad, K::kMachine},
        {-1, kInUser, 0, 0, 1, away, K::kUser},
        // machine: every user's Programs folder, unless an earlier
        // installation of the machine had the installing user's.
        {kScopeMachine, kNone, 0, 0, 0, ok, K::kAllUsers},
        {kScopeMachine, kInMachine, 0, 0, 1, ok, K::kMachine},
        {kScopeMachine, kInAllUsers, 0, 0, 1, ok, K::kAllUsers},
        {kScopeMachine, kInUser, 0, 0, 1, away, K::kUser},
        {kScopeMachine, kInBoth, 0, 0, 1, ok, K::kAllUsers},
        {kScopeMachine, kNone, 0, 1, 1, bad, K::kAllUsers},
        // user
        {kScopeUser, kNone, 0, 0, 1, ok, K::kUser},
        {kScopeUser, kNone, 0, 1, 0, ok, K::kUser},
        {kScopeUser, kNone, 1, 0, 1, bad, K::kAllUsers},
        {kScopeUser, kInAllUsers, 0, 0, 0, away, K::kAllUsers},
        {kScopeUser, kInBoth, 0, 0, 0, ok, K::kUser},
        // either: the switch, else the earlier installation, else elevation.
        {kScopeEither, kNone, 0, 0, 0, ok, K::kUser},
        {kScopeEither, kNone, 0, 0, 1, ok, K::kAllUsers},
        {kScopeEither, kNone, 1, 0, 0, ok, K::kAllUsers},
        {kScopeEither, kNone, 0, 1, 1, ok, K::kUser},
        {kScopeEither, kNone, 1, 1, 1, bad, K::kAllUsers},
        {kScopeEither, kInUser, 0, 0, 1, ok, K::kUser},
        {kScopeEither, kInAllUsers, 0, 0, 0, ok, K::kAllUsers},
        {kScopeEither, kInMachine, 0, 0, 0, ok, K::kMachine},
        {kScopeEither, kInBoth, 0, 0, 0, ok, K::kAllUsers},
        {kScopeEither, kInUser, 1, 0, 1, away, K::kUser},
        {kScopeEither, kInAllUsers, 0, 1, 1, away, K::kAllUsers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "declared " << c.declared << ", earlier " << c.earlier << ", switches "
                                        << c.allUsers << c.currentUser << ", elevated " << c.elevated);
        fake::Reset();
        // The conditions overlap on purpose: kInBoth passes this one and the last one, and so
        // seeds two keys, while kNone passes none of them.
        if (c.earlier == kInMachine || c.earlier == kInBoth)
            Installed(PlatRoot::Machine, c.earlier == kInBoth ? "machine" : nullptr);
        if (c.earlier == kInAllUsers)
            Installed(PlatRoot::Machine, "machine");
        if (c.earlier == kInUser || c.earlier == kInBoth)
            Installed(PlatRoot::User, "user");
        const ScopeChoice choice = ChooseInstallScope("MyApp", c.declared, c.allUsers, c.currentUser, c.elevated);
        EXPECT_EQ(static_cast<int>(c.verdict), static_cast<int>(choice.verdict));
        // A refused switch leaves no scope to install into, so the kind in those rows is not
        // compared.
        if (c.verdict != bad)
            EXPECT_EQ(c.kind, choice.kind);
        // Keys seeded through fake::Registry do not show up in Changes, so this list has to be
        // empty for rows with an earlier installation too.
        EXPECT_TRUE(fake::Changes().empty()) << "choosing writes nothing";
    }
    // These tests have no fixture to clean up, so the last row's keys are cleared here for
    // whichever test runs next.
    fake::Reset();
}

using ScopeRun = EngineTest;

// A session whose package's extension record declares scope (-1: no record).
void Declare(CInstallSession& session, int scope)
{
    session.m_record.m_product = "MyApp";
    session.m_record.m_windowsDir = "C:\\WINDOWS";
    session.m_record.m_userProgramFilesDir = "C:\\Users\\me\\Programs";
    // Leaves the record without a stream, which is how a package with no declaration looks to
    // EnterInstallScope.
    if (scope < 0)
        return;
    std::string bytes(kExtensionMagic, sizeof kExtensionMagic);
    // The explicit length 8 is needed because the literal holds zero bytes; without it the string
    // would end after the first byte. Numbers are stored low byte first, so \x19 followed by zeros
    // is 25. A longer payload would change this size as well as the 1 in the next block.
    bytes += std::string("\x19\0\0\0\0\0\0\0", 8);      // 25 bytes, reserved zero
    bytes += std::string("\x02\0\0\0\x01\0\0\0", 8);    // kind 2, no flags, 1 byte
    bytes += static_cast<char>(scope);
    FILE* f = testbytes::StreamOf(bytes);
    ASSERT_NE(nullptr, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    // C requires a repositioning between writing a stream and reading it, and the record is read
    // from offset 0 below.
    rewind(f);
    session.m_record.m_stream.Attach(f);
    // A failed ASSERT returns from Declare only, not from the test that called it; the test goes
    // on with a session that has no declaration and then fails in its own checks as well.
    ASSERT_EQ(1, session.m_record.m_stream.ReadExtension(0, static_cast<long>(bytes.size())));
}

TEST_F(ScopeRun, MachineScopeAsksForElevationAndARefusalWritesNothing)
{
    const struct
    {
        int declared;
        bool elevated;
        // Any value but -1 is the exit code of the elevated run, which EnterInstallScope hands
        // back through its last argument: 3 here must arrive as code 3.
        int answer;             // of the elevated run; -1 refused
        ScopeEntry entry;
        CInstallScope::Kind kind;
    } cases[] = {
        {-1, false, -1, ScopeEntry::ElevationRefused, CInstallScope::kMachine},
        {kScopeMachine, false, -1, ScopeEntry::ElevationRefused, CInstallScope::kAllUsers},
        {kScopeMachine, false, 3, ScopeEntry::RanElevated, CInstallScope::kAllUsers},
        {kScopeMachine, true, -1, ScopeEntry::Entered, CInstallScope::kAllUsers},
        {-1, true, -1, ScopeEntry::Entered, CInstallScope::kMachine},
        // A user's installation never asks.
        {kScopeUser, false, -1, ScopeEntry::Entered, CInstallScope::kUser},
        {kScopeEither, false, -1, ScopeEntry::Entered, CInstallScope::kUser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "declared " << c.declared << ", elevated " << c.elevated);
        fake::Reset();
        fake::SetElevated(c.elevated, c.answer);
        CInstallSession session;
        Declare(session, c.declared);
        ScopeChoice choice;
        // A value no row uses, so that a RanElevated result which forgets to store the exit code
        // shows up as 0xdead instead of 3.
        uint32_t code = 0xdead;
        const ScopeEntry entry = EnterInstallScope(session, "/S /D=C:\\My App", 0, 0, &choice, &code);
        EXPECT_EQ(static_cast<int>(c.entry), static_cast<int>(entry));
        EXPECT_EQ(c.kind, choice.kind);
        const bool asked = c.entry == ScopeEntry::RanElevated || c.entry == ScopeEntry::ElevationRefused;
        // The request is recorded even when it is refused, so both outcomes expect exactly one
        // run, with the command line passed on unchanged. Rows that enter directly expect none.
        EXPECT_EQ(asked ? std::vector<std::string>{"/S /D=C:\\My App"} : std::vector<std::string>{},
                  fake::ElevatedRuns());
        if (c.entry == ScopeEntry::RanElevated)
            EXPECT_EQ(3u, code);
        // Once asked, the work belongs to the elevated run, so this process must have changed
        // nothing. Otherwise the session's engine must already hold the chosen scope, since the
        // installation takes its root and folders from there.
        if (asked)
            EXPECT_TRUE(fake::Changes().empty()) << "nothing is written before the rights are there";
        else
            EXPECT_EQ(c.kind, session.m_engine.Scope().GetKind());
    }
}

// A run of the example project in scope; the log's lines as the file has them.
std::vector<std::string> InstallExample(CProjectRecord& record, CInstallEngine& engine, const CInstallScope& scope,
                                        const char* destination)
{
    // Has to come before RunInstallation, because the scope decides the root of the keys, the
    // uninstaller's directory and the Programs folder during the run.
    engine.SetScope(scope);
    record.m_product = "MyApp";
    record.m_version = "1.0";
    record.m_windowsDir = "C:\\WINDOWS";
    record.m_userProgramFilesDir = "C:\\Users\\me\\Programs";
    record.m_installUninstaller = 1;
    record.m_files.Add("00%MAINDIR%\\APP.EXE");
    AddFolderObject(record, "MyApp", "<MYAPP>");
    AddProgramObject(record, "MyApp", "MyApp", "%MAINDIR%\\APP.EXE", "", "%MAINDIR%");
    engine.RunInstallation(destination, nullptr, 0);
    // The journal lists its lines oldest first and the file newest first. Reversed, the
    // destination's CreateFolder comes last, after the files in it, so undoing from the top
    // empties the folder before its own line is reached.
    const std::vector<std::string> lines = Lines(engine.m_journal.GetLines());
    return std::vector<std::string>(lines.rbegin(), lines.rend());
}

TEST_F(ScopeRun, UserScopeRegistersBelowTheUserAndKeepsTheUninstallerInTheDestination)
{
    // The engine's Windows paths appear on the host with forward slashes. mkdir makes one level at
    // a time, so parents come first, and expecting 0 also proves that the directory was not there
    // before.
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    ASSERT_EQ(0, mkdir("C:/Users", 0777));
    ASSERT_EQ(0, mkdir("C:/Users/me", 0777));   // its Programs directory is made for the journal
    CProjectRecord record;
    CInstallEngine engine(record);
    // The bodies must follow the order in which the run takes them: first the row of m_files, then
    // the uninstaller. Swapped, ZAPREM.EXE would not get the text checked below.
    Attach(record, CompressedBody("application") + StoredBody("uninstaller program"));
    const std::vector<std::string> file = InstallExample(record, engine, CInstallScope::User(), "C:\\Users\\me\\Programs\\MyApp");
    EXPECT_EQ(RunFailure::None, engine.m_runFailure);
    // The shortcut lines are relative to the Programs folder and do not say which one. The
    // uninstaller can resolve MyApp\MyApp.lnk only once it knows the scope, which is why
    // FindLogScope has to get it right.
    const std::vector<std::string> expected = {
        "Application MyApp 1.0",
        "CreateObject MyApp\\MyApp.lnk",
        "CreateFolder MyApp",
        "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp",
        "CopyFile C:\\Users\\me\\Programs\\MyApp\\ZAPREM.EXE",
        "CopyFile C:\\Users\\me\\Programs\\MyApp\\APP.EXE",
        "CreateFolder C:\\Users\\me\\Programs\\MyApp",
    };
    EXPECT_EQ(expected, file);
    EXPECT_EQ("uninstaller program", ReadFile("C:/Users/me/Programs/MyApp/ZAPREM.EXE"));
    EXPECT_FALSE(Exists("C:/WINDOWS/ZAPREM.EXE"));
    EXPECT_TRUE(Exists("C:/Programs/MyApp/MyApp.lnk"));
    EXPECT_TRUE(fake::Registry(PlatRoot::Machine).empty()) << "nothing below the machine's root";
    fake::Key& key = fake::Registry(PlatRoot::User)[kProductKey];
    // The key spells zaprem.exe and the log ZAPREM.EXE; Windows file names ignore case, so both
    // name the same file.
    EXPECT_EQ("C:\\Users\\me\\Programs\\MyApp\\zaprem.exe C:\\Users\\me\\Programs\\MyApp\\install.log",
              key["UninstallString"]);
    EXPECT_EQ("C:\\Users\\me\\Programs\\MyApp\\zaprem.exe /S C:\\Users\\me\\Programs\\MyApp\\install.log",
              key["QuietUninstallString"]);
    EXPECT_EQ("user", key[CInstallScope::kScopeValueName]);
    EXPECT_EQ(64u, key[kLogCheckValueName].size()) << "the log's check value is the user's key's";
    // The journal went where the user may write, and is gone.
    EXPECT_TRUE(IsDirectory("C:/Users/me/Programs"));
    EXPECT_TRUE(fake::ElevatedRuns().empty());

    // The uninstaller finds the scope from the log's key.
    const CInstallScope found = FindLogScope("C:\\Users\\me\\Programs\\MyApp\\install.log");
    EXPECT_EQ(CInstallScope::kUser, found.GetKind());
    CStringArray lines;
    LogCheck check;
    // Only the path is passed in, so Matches also shows that the lookup of the check value reaches
    // keys below the user's root.
    ASSERT_EQ(1, ReadCheckedLog("C:\\Users\\me\\Programs\\MyApp\\install.log", lines, &check));
    EXPECT_EQ(static_cast<int>(LogCheck::Matches), static_cast<int>(check));
}

TEST_F(ScopeRun, AllUsersPutsShortcutsInTheCommonFolderAndSaysSoInTheKey)
{
    // The user's own Programs folder exists too, so the missing MyApp in it shows that the scope
    // chose the common folder, not that the other could not be written.
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    ASSERT_EQ(0, mkdir("C:/All Users", 0777));
    ASSERT_EQ(0, mkdir("C:/All Users/Programs", 0777));
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, CompressedBody("application") + StoredBody("uninstaller program"));
    InstallExample(record, engine, CInstallScope::AllUsers(), "C:\\MyApp");
    EXPECT_EQ(RunFailure::None, engine.m_runFailure);
    EXPECT_TRUE(Exists("C:/All Users/Programs/MyApp/MyApp.lnk"));
    EXPECT_FALSE(Exists("C:/Programs/MyApp"));
    EXPECT_EQ("uninstaller program", ReadFile("C:/WINDOWS/ZAPREM.EXE"));
    fake::Key& key = fake::Registry(PlatRoot::Machine)[kProductKey];
    EXPECT_EQ("machine", key[CInstallScope::kScopeValueName]);
    EXPECT_EQ("C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log", key["UninstallString"]);
    EXPECT_TRUE(fake::Registry(PlatRoot::User).empty());
    // The removal deletes from the common folder, whatever the user's
    // own Programs folder says.
    const CInstallScope found = FindLogScope("C:\\MyApp\\install.log");
    EXPECT_EQ(CInstallScope::kAllUsers, found.GetKind());
    // Moved after the installation: had the scope been read back as kMachine, the removal would
    // look for the shortcuts in C:\Elsewhere and leave the real ones.
    fake::SetProgramsFolder("C:\\Elsewhere");
    char folder[260];
    ASSERT_EQ(1, found.GetProgramsFolder(folder, sizeof folder));
    EXPECT_STREQ("C:\\All Users\\Programs", folder);
}

TEST_F(ScopeRun, WithoutADeclarationTheMachineKeyNamesNoScope)
{
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, CompressedBody("application") + StoredBody("uninstaller program"));
    InstallExample(record, engine, CInstallScope::Machine(), "C:\\MyApp");
    EXPECT_TRUE(Exists("C:/Programs/MyApp/MyApp.lnk"));
    fake::Key& key = fake::Registry(PlatRoot::Machine)[kProductKey];
    // Asked with count, because indexing the key would itself create the missing value.
    EXPECT_EQ(0u, key.count(CInstallScope::kScopeValueName));
    EXPECT_EQ(CInstallScope::kMachine, FindLogScope("C:\\MyApp\\install.log").GetKind());
}

// A user's own key cannot vouch for a log the machine's keys name, nor make
// its removal a user's.
TEST(LogScope, TheMachinesKeysComeFirst)
{
    fake::Reset();
    const char kLog[] = "C:\\MyApp\\install.log";
    // Without a key naming the log the answer falls back to the machine.
    EXPECT_EQ(CInstallScope::kMachine, FindLogScope(kLog).GetKind()) << "no key: as before";
    fake::Registry(PlatRoot::User)[kProductKey]["UninstallString"] = "C:\\MyApp\\zaprem.exe C:\\MyApp\\install.log";
    fake::Registry(PlatRoot::User)[kProductKey][kLogCheckValueName] = std::string(64, 'a');
    EXPECT_EQ(CInstallScope::kUser, FindLogScope(kLog).GetKind());
    CStringArray checks;
    FindLogCheckValues(kLog, checks);
    ASSERT_EQ(1, checks.GetSize());

    // Registry without an argument is the machine's root. The user's key stays in place and still
    // names the same log, so from here on the two compete.
    fake::Registry()[kProductKey]["UninstallString"] = "C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log";
    fake::Registry()[kProductKey][kLogCheckValueName] = std::string(64, 'b');
    EXPECT_EQ(CInstallScope::kMachine, FindLogScope(kLog).GetKind());
    CStringArray machineChecks;
    LogSealKey first;
    FindLogCheckValues(kLog, machineChecks, &first);
    ASSERT_EQ(1, machineChecks.GetSize());
    // The letters tell the sources apart: a single value of b's means that the user's check value,
    // the a's, is left out once a machine key names the log.
    EXPECT_EQ(std::string(64, 'b'), static_cast<const char*>(machineChecks[0]));
    // The same key with the scope value added now reads as kAllUsers, so the value is looked at
    // only after the root has been settled.
    fake::Registry()[kProductKey][CInstallScope::kScopeValueName] = "machine";
    EXPECT_EQ(CInstallScope::kAllUsers, FindLogScope(kLog).GetKind());
    fake::Reset();
}

}  // namespace
}  // namespace enginetest
