// File extraction: compressed bodies under the four overwrite modes, stored
// bodies, and damaged or short packages.
#include "EngineFixture.h"

#include <algorithm>

namespace enginetest {
namespace {

using Extraction = EngineTest;

// Stamp given to the bodies that the overwrite cases compare with existing files. The seconds are
// even because a DOS time counts in steps of two. Packed, the date is 21<<9 | 6<<5 | 15 = 0x2ACF
// and the time is 10<<11 | 30<<5 | 10 = 0x53CA. Both have a clear top bit, which the year 2050 and
// evening cases rely on.
const uint16_t kEntryDate = DosDate(2001, 6, 15);
const uint16_t kEntryTime = DosTime(10, 30, 20);

// A stated stream length of zero means an empty file, not a damaged one, although a real zlib
// stream of no data still has a header and a checksum. The existing file is cut to nothing, and
// the read position stops at 8, right behind the header, with the stored body after it untouched.
TEST_F(Extraction, EmptyBodyWritesAnEmptyFileAndLogsIt)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    std::string package = CompressedBodyOf("", kEntryDate, kEntryTime) + StoredBody("next");
    Attach(record, package);
    WriteFile("C:/old.txt", "previous content");
    // The second character of a row is the overwrite mode and the path starts at the third. The
    // engine takes a plain char pointer, so rows are kept in writable arrays or strings, never
    // passed as literals.
    char row[] = "00C:\\old.txt";
    EXPECT_EQ(1, engine.CopyCompressedFile(row));
    EXPECT_EQ("", ReadFile("C:/old.txt"));
    EXPECT_EQ(std::vector<std::string>{"CopyFile C:\\old.txt"}, Lines(engine.m_journal.GetLines()));
    EXPECT_EQ(8, Position(record));
    EXPECT_EQ(0, engine.m_journal.GetFailureCount());
    EXPECT_EQ(strcmp(row, "00C:\\old.txt"), 0) << "the row is not changed";
}

// Bodies around the 512-byte read chunk, each followed by a stored body
// that must still be read from its right place.
TEST_F(Extraction, BodiesAroundTheChunkSizeAreWrittenWhole)
{
    // These are sizes of the compressed stream, not of the data. They cover one chunk less a byte,
    // exactly one, one and a byte, the same around two chunks, and a longer run. The smallest, 12,
    // holds a single byte of data.
    const size_t streamSizes[] = {12, 511, 512, 513, 1024, 1025, 5000};
    for (size_t streamSize : streamSizes) {
        SCOPED_TRACE(streamSize);
        // Level 0 stores the data uncompressed, so the stream size can be chosen exactly: 2 bytes
        // of zlib header, 5 of block header and 4 of Adler-32 make 11 bytes around the data. For
        // 513 the data is 502 bytes.
        const std::string data = NoiseBytes(streamSize - 11, static_cast<uint32_t>(streamSize));
        const std::string stream = ZlibStream(data, 0);
        // Guards the arithmetic above. If zlib split the data into more blocks, the sizes would no
        // longer sit on the chunk borders and the test would pass without testing them.
        ASSERT_EQ(streamSize, stream.size());
        CProjectRecord record;
        CInstallEngine engine(record);
        Attach(record, CompressedBodyOf(stream, kEntryDate, kEntryTime) + StoredBody("after"));
        char row[] = "00C:\\dir\\data.bin";
        EXPECT_EQ(1, engine.CopyCompressedFile(row));
        EXPECT_EQ(data, ReadFile("C:/dir/data.bin"));
        // Eight bytes of header (length, date and time) and then the stream. Reading whole chunks
        // without regard to the stated length would end too far on.
        EXPECT_EQ(static_cast<long>(8 + streamSize), Position(record));
        // A stored body's target is passed as a bare path, without the two leading characters of a
        // compressed row.
        char next[] = "C:\\after.txt";
        EXPECT_EQ(1, engine.CopyFileA(next));
        EXPECT_EQ("after", ReadFile("C:/after.txt"));
    }
}

// A small input chunk can inflate to far more than an output buffer holds, so the engine has to
// keep emptying the output before it reads more input. Stopping after one round per input chunk
// would lose most of this file.
TEST_F(Extraction, OutputManyTimesLargerThanEachChunkIsWrittenCompletely)
{
    std::string data(3 * 1024 * 1024, 'a');
    // One letter from b to h at every 4093rd byte, 769 in all, keeps the data highly compressible
    // but makes a lost, repeated or shifted piece show up as a difference, which a run of a single
    // letter would hide.
    for (size_t i = 0; i < data.size(); i += 4093)
        data[i] = static_cast<char>('b' + i % 7);
    const std::string body = CompressedBody(data);
    // 520 is the 8-byte header and one full 512-byte chunk, so anything larger needs at least a
    // second read.
    ASSERT_GT(body.size(), 520u) << "several input chunks";
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, body);
    char row[] = "00C:\\big.dat";
    EXPECT_EQ(1, engine.CopyCompressedFile(row));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 3 MB, as
    // EXPECT_EQ would.
    EXPECT_TRUE(ReadFile("C:/big.dat") == data);
    EXPECT_EQ(static_cast<long>(body.size()), Position(record));
}

// 23:59:58 is the last time of day a DOS stamp can hold, so a conversion that shifts by a time
// zone or rounds the seconds up would change the date too. The two parent directories do not exist
// beforehand, so the row also has to make them.
TEST_F(Extraction, TargetGetsTheEntryStampAsLocalTime)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, CompressedBody("stamp", DosDate(2003, 11, 28), DosTime(23, 59, 58)));
    char row[] = "00C:\\a\\b\\stamp.txt";
    EXPECT_EQ(1, engine.CopyCompressedFile(row));
    struct tm t = LocalWriteTime("C:/a/b/stamp.txt");
    EXPECT_EQ(2003, t.tm_year + 1900);
    EXPECT_EQ(11, t.tm_mon + 1);
    EXPECT_EQ(28, t.tm_mday);
    EXPECT_EQ(23, t.tm_hour);
    EXPECT_EQ(59, t.tm_min);
    EXPECT_EQ(58, t.tm_sec);
    struct stat st;
    ASSERT_EQ(0, stat("C:/a/b/stamp.txt", &st));
    // The access time is set along with the write time.
    EXPECT_EQ(st.st_mtime, st.st_atime);
}

// Declared early because the overwrite tests use it before its definition.
std::vector<std::string> Names(const std::string& directory);

// One row of the overwrite table: the mode, the state of the target before the row runs, and what
// must be found afterwards in the file and in the journal.
struct ModeCase
{
    // '0' writes regardless of the stamp, '1' only over a strictly older file, '2' over an older
    // or equally old one, and '3' renames the existing file first. The table also expects a blank
    // to overwrite a newer file, as '0' does.
    char mode;
    int existing;           // 0: no file; else the existing file's stamp relative to the entry
    // False means the row is skipped. A skip is a success: the call still returns 1 and no failure
    // is counted.
    bool written;
    // Modes '1' and '2' log nothing when they replace a file, so the uninstaller does not delete a
    // file that was there before. Mode '0' logs its CopyFile line in either case.
    std::vector<std::string> log;
};

// Stamps of an existing file, against an entry of 2001-06-15 10:30:20.
enum { kNone, kDayOlder, kTwoSecondsOlder, kSame, kTwoSecondsNewer, kDayNewer, kYear2050, kEvening };

// Gives the existing file its stamp in local time, the way the entry's stamp is read. Two seconds
// is the smallest difference a DOS time can show. In 2050 the packed year is 70<<9 = 35840, above
// 32767, so a signed 16-bit comparison would see a negative date and take the file for older than
// the entry. kNone has no case, and the caller does not pass it.
void SetExisting(const std::string& path, int existing)
{
    switch (existing) {
    case kDayOlder: SetLocalTime(path, 2001, 6, 14, 10, 30, 20); break;
    case kTwoSecondsOlder: SetLocalTime(path, 2001, 6, 15, 10, 30, 18); break;
    case kSame: SetLocalTime(path, 2001, 6, 15, 10, 30, 20); break;
    case kTwoSecondsNewer: SetLocalTime(path, 2001, 6, 15, 10, 30, 22); break;
    case kDayNewer: SetLocalTime(path, 2001, 6, 16, 10, 30, 20); break;
    // Date and time fields with their top bit set: compared as unsigned.
    case kYear2050: SetLocalTime(path, 2050, 1, 1, 0, 0, 0); break;
    // The date equals the entry's, so the time alone decides. 17<<11 is 0x8800, negative as a
    // signed 16-bit value but larger than the entry's 0x53CA when unsigned, so the file counts as
    // newer and mode '1' must leave it.
    case kEvening: SetLocalTime(path, 2001, 6, 15, 17, 0, 0); break;
    }
}

TEST_F(Extraction, OverwriteModesDecideFromTheExistingFilesStamp)
{
    const std::string copy = "CopyFile C:\\app\\file.txt";
    const std::string rename = "Rename \"C:\\app\\file.txt\" \"C:\\app\\file.bak\"";
    const ModeCase cases[] = {
        {'0', kNone, true, {copy}},
        {'0', kDayNewer, true, {copy}},
        {'1', kNone, true, {copy}},
        {'1', kDayOlder, true, {}},
        {'1', kTwoSecondsOlder, true, {}},
        {'1', kSame, false, {}},
        {'1', kTwoSecondsNewer, false, {}},
        {'1', kDayNewer, false, {}},
        {'1', kYear2050, false, {}},
        {'1', kEvening, false, {}},
        {'2', kNone, true, {copy}},
        {'2', kDayOlder, true, {}},
        {'2', kSame, true, {}},
        {'2', kTwoSecondsNewer, false, {}},
        {'2', kDayNewer, false, {}},
        {'2', kYear2050, false, {}},
        {'3', kNone, true, {copy}},
        {'3', kDayNewer, true, {rename, copy}},
        {' ', kDayNewer, true, {copy}},
        {'7', kNone, true, {copy}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode '" << c.mode << "' existing " << c.existing);
        // The directory is rebuilt for each case, since a file or backup left by the case before
        // would change both the decision and the list of names.
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        if (c.existing != kNone) {
            WriteFile("C:/app/file.txt", "old");
            SetExisting("C:/app/file.txt", c.existing);
        }
        CProjectRecord record;
        CInstallEngine engine(record);
        // The second body is there to show where the first one ended. A skipped row that left its
        // body unread, or went too far, would make the next row read from the wrong place.
        Attach(record, CompressedBody("new", kEntryDate, kEntryTime) + CompressedBody("second"));
        // The question mark is only a place for the mode, filled in on the next line.
        char row[] = "0?C:\\app\\file.txt";
        row[1] = c.mode;
        EXPECT_EQ(1, engine.CopyCompressedFile(row));
        EXPECT_EQ(c.written ? "new" : "old", ReadFile("C:/app/file.txt"));
        EXPECT_EQ(c.log, Lines(engine.m_journal.GetLines()));
        if (c.mode == '3' && c.existing != kNone) {
            EXPECT_EQ("old", ReadFile("C:/app/file.bak"));
        }
        // A replaced file leaves no file of its own beside it.
        const bool backedUp = c.mode == '3' && c.existing != kNone;
        // Listed in sorted order, to match what Names returns.
        const std::vector<std::string> names =
            backedUp ? std::vector<std::string>{"file.bak", "file.txt"} : std::vector<std::string>{"file.txt"};
        EXPECT_EQ(names, Names("C:/app"));
        // A skip moves exactly over the body: the next one is read right.
        char next[] = "00C:\\app\\second.txt";
        EXPECT_EQ(1, engine.CopyCompressedFile(next));
        EXPECT_EQ("second", ReadFile("C:/app/second.txt"));
        EXPECT_EQ(0, engine.m_journal.GetFailureCount());
    }
}

// Only the part behind the last separator is searched for a dot, and both kinds of slash separate.
// In C:\My.Dir/sub.d/x.y.z the dots of the two directories do not count, so the stem is x. A name
// without a dot keeps all of itself, and .profile has an empty stem, which gives .bak and then
// .1.bak.
TEST_F(Extraction, BackupNameIsCutAtTheFirstDotOfTheFileName)
{
    struct BackupCase
    {
        const char* target;         // engine path
        const char* backup;
        const char* second;         // the backup when a file of the user's has the first name
    } cases[] = {
        {"C:\\My.Dir\\a.txt", "C:\\My.Dir\\a.bak", "C:\\My.Dir\\a.1.bak"},
        {"C:\\MyApp\\README", "C:\\MyApp\\README.bak", "C:\\MyApp\\README.1.bak"},
        {"C:\\MyApp\\archive.tar.gz", "C:\\MyApp\\archive.bak", "C:\\MyApp\\archive.1.bak"},
        {"C:\\My.Dir/sub.d/x.y.z", "C:\\My.Dir/sub.d/x.bak", "C:\\My.Dir/sub.d/x.1.bak"},
        {"C:\\MyApp\\.profile", "C:\\MyApp\\.bak", "C:\\MyApp\\.1.bak"},
    };
    for (const BackupCase& c : cases) {
        for (bool usersBackup : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.target << (usersBackup ? " beside the user's backup" : ""));
            RemoveTree("C:/My.Dir");
            RemoveTree("C:/MyApp");
            ASSERT_EQ(0, mkdir("C:/My.Dir", 0777));
            ASSERT_EQ(0, mkdir("C:/My.Dir/sub.d", 0777));
            ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
            WriteFile(Local(c.target), "before");
            // A file of the user's with the backup name is never deleted: the
            // backup takes the next name.
            if (usersBackup)
                WriteFile(Local(c.backup), "the user's own backup");
            // With the first name taken by the user's file, the number goes between the stem and
            // .bak.
            const char* backup = usersBackup ? c.second : c.backup;
            CProjectRecord record;
            CInstallEngine engine(record);
            Attach(record, CompressedBody("after"));
            std::string row = std::string("03") + c.target;
            EXPECT_EQ(1, engine.CopyCompressedFile(&row[0]));
            EXPECT_EQ("before", ReadFile(Local(backup)));
            EXPECT_EQ("after", ReadFile(Local(c.target)));
            if (usersBackup) {
                EXPECT_EQ("the user's own backup", ReadFile(Local(c.backup)));
            }
            // The Rename line comes before the CopyFile line, in the order the steps were done,
            // and the paths keep the slashes the row was written with.
            const std::vector<std::string> expected = {
                std::string("Rename \"") + c.target + "\" \"" + backup + "\"",
                std::string("CopyFile ") + c.target,
            };
            EXPECT_EQ(expected, Lines(engine.m_journal.GetLines()));
        }
    }
}

// The backup takes the first free name of NAME.bak, NAME.1.bak, NAME.2.bak...:
// files and directories in the way are passed over and kept.
TEST_F(Extraction, BackupTakesTheFirstFreeNameOfItsSeries)
{
    // The third case has a gap, conf.bak and conf.2.bak without conf.1.bak: the search starts from
    // the beginning and takes the gap, not the name after the highest number. A directory blocks a
    // name just as a file does.
    struct FreeCase
    {
        std::vector<std::string> files;     // in C:\app, beside conf.ini
        std::vector<std::string> dirs;
        const char* backup;
    } cases[] = {
        {{"conf.bak"}, {}, "conf.1.bak"},
        {{"conf.bak", "conf.1.bak"}, {}, "conf.2.bak"},
        {{"conf.bak", "conf.2.bak"}, {}, "conf.1.bak"},
        {{}, {"conf.bak"}, "conf.1.bak"},
        {{"conf.bak", "conf.1.bak"}, {"conf.2.bak"}, "conf.3.bak"},
    };
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.backup);
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        WriteFile("C:/app/conf.ini", "the user's conf");
        // Each file's content names the file, so that one overwritten by or swapped with another
        // is noticed.
        for (const std::string& f : c.files)
            WriteFile("C:/app/" + f, "kept " + f);
        for (const std::string& d : c.dirs)
            ASSERT_EQ(0, mkdir(("C:/app/" + d).c_str(), 0777));
        CProjectRecord record;
        CInstallEngine engine(record);
        Attach(record, CompressedBody("ours"));
        char row[] = "03C:\\app\\conf.ini";
        EXPECT_EQ(1, engine.CopyCompressedFile(row));
        EXPECT_EQ("the user's conf", ReadFile(std::string("C:/app/") + c.backup));
        for (const std::string& f : c.files)
            EXPECT_EQ("kept " + f, ReadFile("C:/app/" + f));
        for (const std::string& d : c.dirs)
            EXPECT_TRUE(IsDirectory("C:/app/" + d));
        const std::vector<std::string> expected = {
            std::string("Rename \"C:\\app\\conf.ini\" \"C:\\app\\") + c.backup + "\"",
            "CopyFile C:\\app\\conf.ini",
        };
        EXPECT_EQ(expected, Lines(engine.m_journal.GetLines()));
    }
}

// Names in a directory, sorted.
std::vector<std::string> Names(const std::string& directory)
{
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, the same as an empty directory.
    if (DIR* dir = opendir(directory.c_str())) {
        while (struct dirent* e = readdir(dir)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(dir);
    }
    // readdir returns entries in no fixed order. The sort is by byte value, so capitals come
    // before small letters, and expected lists have to follow that order.
    std::sort(names.begin(), names.end());
    return names;
}

// A target whose backup name is the target itself (names compared as the file
// system does, without regard to case): clearing the way for the backup would
// delete the very file to keep, so the row is refused. A name that merely
// contains ".bak" backs up as usual.
TEST_F(Extraction, ModeThreeRefusesATargetThatIsItsOwnBackupName)
{
    // The stem plus .bak is compared with the whole name. Setup.Bak gives Setup.bak, equal apart
    // from case, so it is refused; a.bak.txt gives a.bak, a different file, so it goes ahead. A
    // lone .bak has an empty stem and meets itself.
    struct SelfCase
    {
        const char* name;       // in C:\app
        bool refused;
        const char* backup;     // when not refused
    } cases[] = {
        {"a.bak", true, nullptr},
        {"A.BAK", true, nullptr},       // backs up to A.bak: the same file on Win32
        {"Setup.Bak", true, nullptr},
        {".bak", true, nullptr},
        {"a.bak.txt", false, "a.bak"},
        {"a.baks", false, "a.bak"},
        {"abak", false, "abak.bak"},
    };
    for (const SelfCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        const std::string local = std::string("C:/app/") + c.name;
        WriteFile(local, "kept");
        CProjectRecord record;
        CInstallEngine engine(record);
        const std::string body = CompressedBody("new");
        Attach(record, body + CompressedBody("next"));
        std::string row = std::string("03C:\\app\\") + c.name;
        // The failure list holds the path without the row's two leading characters.
        const std::string target = row.substr(2);
        if (c.refused) {
            EXPECT_EQ(0, engine.CopyCompressedFile(&row[0]));
            EXPECT_EQ("kept", ReadFile(local));
            EXPECT_EQ(std::vector<std::string>{c.name}, Names("C:/app"));
            EXPECT_EQ(0, engine.m_journal.GetLines().GetSize());
            ASSERT_EQ(1, engine.m_journal.GetFailureCount());
            EXPECT_EQ(target, static_cast<const char*>(engine.m_journal.GetFailurePath(0)));
        } else {
            EXPECT_EQ(1, engine.CopyCompressedFile(&row[0]));
            EXPECT_EQ("new", ReadFile(local));
            EXPECT_EQ("kept", ReadFile(std::string("C:/app/") + c.backup));
            EXPECT_EQ(2, engine.m_journal.GetLines().GetSize());
            EXPECT_EQ(0, engine.m_journal.GetFailureCount());
        }
        // Checked for refused and accepted rows alike: a refusal still has to consume its body, or
        // the rows after it would be given the wrong data.
        EXPECT_EQ(static_cast<long>(body.size()), Position(record));
        char next[] = "00C:\\app\\next.txt";
        EXPECT_EQ(1, engine.CopyCompressedFile(next));
        EXPECT_EQ("next", ReadFile("C:/app/next.txt"));
    }
}

// a.txt and a.dat both back up to a.bak: the second row would take the name
// of the backup the first one just made. The second row is refused; an a.bak
// of the user's from before the installation stays, and the first row's
// backup is a.1.bak.
TEST_F(Extraction, ModeThreeRefusesABackupNameThisInstallationAlreadyMade)
{
    // Runs the pair with and without an a.bak of the user's, and with the second name in small
    // letters and in capitals. A.DAT would back up to A.bak, which differs from the first backup
    // only in case and must count as the same name.
    for (bool usersBackup : {false, true}) {
      for (const char* second : {"a.dat", "A.DAT"}) {
        // (The host's file names keep their case: A.bak would be free here.)
        if (usersBackup && second[0] == 'A')
            continue;
        SCOPED_TRACE(testing::Message() << second << (usersBackup ? " beside the user's a.bak" : ""));
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        WriteFile("C:/app/a.txt", "earlier text");
        WriteFile(std::string("C:/app/") + second, "earlier data");
        if (usersBackup)
            WriteFile("C:/app/a.bak", "stale backup");
        // Where the user's a.bak pushes the first backup on to a.1.bak, the second row is still
        // refused, although a.2.bak would be free.
        const std::string backup = usersBackup ? "a.1.bak" : "a.bak";
        CProjectRecord record;
        CInstallEngine engine(record);
        const std::string first = CompressedBody("new text");
        const std::string refused = CompressedBody("new data");
        Attach(record, first + refused + CompressedBody("next"));
        engine.m_journal.Add(LogLine::CopyFile, "C:\\app\\other.txt");    // lines of other rows are no backups

        char row[] = "03C:\\app\\a.txt";
        EXPECT_EQ(1, engine.CopyCompressedFile(row));
        EXPECT_EQ("earlier text", ReadFile("C:/app/" + backup));
        std::string secondRow = std::string("03C:\\app\\") + second;
        EXPECT_EQ(0, engine.CopyCompressedFile(&secondRow[0]));

        EXPECT_EQ("new text", ReadFile("C:/app/a.txt"));
        EXPECT_EQ("earlier text", ReadFile("C:/app/" + backup));
        EXPECT_EQ("earlier data", ReadFile(std::string("C:/app/") + second));
        // The refused row must leave nothing new in the directory: just the first row's file and
        // its backup, the second file as it was, and the user's a.bak where there is one.
        std::vector<std::string> names = {backup, "a.txt", second};
        if (usersBackup) {
            EXPECT_EQ("stale backup", ReadFile("C:/app/a.bak"));
            names.push_back("a.bak");
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, Names("C:/app"));
        // The refused row adds no line. A Rename or CopyFile line for it would tell the
        // uninstaller about a change that was not made.
        const std::vector<std::string> lines = {
            "CopyFile C:\\app\\other.txt",
            "Rename \"C:\\app\\a.txt\" \"C:\\app\\" + backup + "\"",
            "CopyFile C:\\app\\a.txt",
        };
        EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
        ASSERT_EQ(1, engine.m_journal.GetFailureCount());
        EXPECT_EQ(secondRow.substr(2), static_cast<const char*>(engine.m_journal.GetFailurePath(0)));
        EXPECT_EQ(static_cast<long>(first.size() + refused.size()), Position(record));
        char next[] = "00C:\\app\\next.txt";
        EXPECT_EQ(1, engine.CopyCompressedFile(next));
        EXPECT_EQ("next", ReadFile("C:/app/next.txt"));
      }
    }
}

// A backup this installation made holds the user's earlier file, which the
// uninstaller gives back: a later row of any mode that names it is refused.
TEST_F(Extraction, LaterRowsDoNotWriteOverABackupThisInstallationMade)
{
    // One row for each mode, some spelled in another case. On a host that tells names apart by
    // case, A.BAK does not exist as a file, so the refusal cannot rest on finding the file there;
    // the name has to be compared with the backups already made.
    for (const char* second : {"00C:\\app\\a.bak", "01C:\\app\\A.BAK", "02C:\\app\\a.bak", "03C:\\app\\a.BAK"}) {
        SCOPED_TRACE(second);
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        WriteFile("C:/app/a.txt", "earlier text");
        CProjectRecord record;
        CInstallEngine engine(record);
        const std::string first = CompressedBody("new text");
        const std::string refused = CompressedBody("over the backup");
        Attach(record, first + refused);
        char row[] = "03C:\\app\\a.txt";
        EXPECT_EQ(1, engine.CopyCompressedFile(row));
        std::string secondRow = second;
        EXPECT_EQ(0, engine.CopyCompressedFile(&secondRow[0]));
        EXPECT_EQ("earlier text", ReadFile("C:/app/a.bak"));
        // No file A.BAK or a.BAK appears beside the backup either.
        EXPECT_EQ((std::vector<std::string>{"a.bak", "a.txt"}), Names("C:/app"));
        const std::vector<std::string> lines = {
            "Rename \"C:\\app\\a.txt\" \"C:\\app\\a.bak\"",
            "CopyFile C:\\app\\a.txt",
        };
        EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
        EXPECT_EQ(static_cast<long>(first.size() + refused.size()), Position(record));
    }
}

// Names Windows takes for one file are one backup name: é.ini and É.ini
// back up to é.bak and É.bak, one file there, and c.bak. writes c.bak. The
// host's file system tells the names apart, so both files are made here as
// Windows would find one; the second row is refused, the user's file kept.
TEST_F(Extraction, BackupNamesCompareAsWindowsComparesNames)
{
    // The second file is null where the row names the backup directly, since that file is made by
    // the first row. Win32 drops a trailing dot or space, so "c.bak." and "C.BAK " both mean
    // c.bak, and D.INI. has the stem D, whose backup is d.bak in another case. The hex escapes end
    // at the dot; a letter from a to f right behind one would be read as part of it.
    struct Case { const char* firstFile; const char* first; const char* secondFile; const char* second; } cases[] = {
        {"\xE9.ini", "03C:\\app\\\xE9.ini", "\xC9.ini", "03C:\\app\\\xC9.ini"},
        {"c.ini", "03C:\\app\\c.ini", nullptr, "00C:\\app\\c.bak."},
        {"c.ini", "03C:\\app\\c.ini", nullptr, "00C:\\app\\C.BAK "},
        {"d.ini", "03C:\\app\\d.ini", "D.INI.", "03C:\\app\\D.INI."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        WriteFile(std::string("C:/app/") + c.firstFile, "the user's file");
        if (c.secondFile)
            WriteFile(std::string("C:/app/") + c.secondFile, "the same file, as Windows finds it");
        CProjectRecord record;
        CInstallEngine engine(record);
        const std::string first = CompressedBody("ours");
        const std::string refused = CompressedBody("over the backup");
        Attach(record, first + refused);
        std::string row = c.first, secondRow = c.second;
        EXPECT_EQ(1, engine.CopyCompressedFile(&row[0]));
        EXPECT_EQ(0, engine.CopyCompressedFile(&secondRow[0]));
        // Works out the expected backup on the host side. The directory part has no dot, so the
        // first dot found is the file name's: C:/app/c.ini is cut to C:/app/c and becomes
        // C:/app/c.bak.
        std::string backup = std::string("C:/app/") + c.firstFile;
        backup = backup.substr(0, backup.find('.')) + ".bak";
        EXPECT_EQ("the user's file", ReadFile(backup));
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
        EXPECT_EQ(static_cast<long>(first.size() + refused.size()), Position(record));
    }
}

// A file reached through a link or junction is not the row's: it is neither
// replaced nor backed up, whatever the mode.
TEST_F(Extraction, ExistingFileBehindALinkIsNotReplaced)
{
    for (const char* row : {"00C:\\app\\sub\\x.txt", "03C:\\app\\sub\\x.txt", "02C:\\app\\SUB\\x.txt"}) {
        SCOPED_TRACE(row);
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        ASSERT_EQ(0, mkdir("C:/app/sub", 0777));
        // Both spellings exist because the host keeps them apart, and the row written with SUB
        // needs a file to find there.
        ASSERT_EQ(0, mkdir("C:/app/SUB", 0777));
        WriteFile("C:/app/sub/x.txt", "elsewhere");
        WriteFile("C:/app/SUB/x.txt", "elsewhere");
        fake::MarkLink("C:\\app\\sub");
        CProjectRecord record;
        CInstallEngine engine(record);
        Attach(record, CompressedBody("ours"));
        std::string text = row;
        EXPECT_EQ(0, engine.CopyCompressedFile(&text[0]));
        EXPECT_EQ("elsewhere", ReadFile(row[3] == 's' ? "C:/app/sub/x.txt" : "C:/app/SUB/x.txt"));
        EXPECT_EQ(std::vector<std::string>{}, Lines(engine.m_journal.GetLines()));
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
        // Takes the link mark away, so that the next case can rebuild the tree from a plain state.
        fake::Reset();
    }
}

// A row whose write failed gives its file the name back and withdraws its
// Rename line: the backup name is free again for a later row.
TEST_F(Extraction, WithdrawnBackupNameIsFreeForALaterRow)
{
    ASSERT_EQ(0, mkdir("C:/app", 0777));
    WriteFile("C:/app/a.txt", "earlier text");
    WriteFile("C:/app/a.dat", "earlier data");
    // The body is damaged, not short, so the fault only appears while it is being inflated, after
    // the existing file has been set aside.
    std::string damaged = ZlibStream(NoiseBytes(2000));
    damaged[damaged.size() / 2] ^= 0x55;
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, CompressedBodyOf(damaged, kEntryDate, kEntryTime) + CompressedBody("new data"));
    char first[] = "03C:\\app\\a.txt";
    EXPECT_EQ(0, engine.CopyCompressedFile(first));
    EXPECT_EQ("earlier text", ReadFile("C:/app/a.txt"));
    char second[] = "03C:\\app\\a.dat";
    EXPECT_EQ(1, engine.CopyCompressedFile(second));
    EXPECT_EQ("new data", ReadFile("C:/app/a.dat"));
    // The second row gets a.bak and not a.1.bak. That needs both the first backup gone from the
    // disk and its Rename line gone from the journal; a line left behind would get this row
    // refused as a name already used.
    EXPECT_EQ("earlier data", ReadFile("C:/app/a.bak"));
    const std::vector<std::string> lines = {
        "Rename \"C:\\app\\a.dat\" \"C:\\app\\a.bak\"",
        "CopyFile C:\\app\\a.dat",
    };
    EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
    EXPECT_EQ(1, engine.m_journal.GetFailureCount());
}

// Nothing that was there before is at risk of being replaced, so the CopyFile line stays and the
// failure is counted beside it. The 3000 bytes of noise take several chunks, and the next row can
// only succeed if all of them are passed over.
TEST_F(Extraction, TargetThatCannotBeCreatedIsLoggedAndCountedAndItsBodySkipped)
{
    ASSERT_EQ(0, mkdir("C:/taken", 0777));   // a directory where the file should go
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, CompressedBody(NoiseBytes(3000)) + CompressedBody("next"));
    char row[] = "00C:\\taken";
    EXPECT_EQ(0, engine.CopyCompressedFile(row));
    EXPECT_TRUE(IsDirectory("C:/taken"));
    EXPECT_EQ(std::vector<std::string>{"CopyFile C:\\taken"}, Lines(engine.m_journal.GetLines()));
    ASSERT_EQ(1, engine.m_journal.GetFailureCount());
    EXPECT_STREQ("C:\\taken", engine.m_journal.GetFailurePath(0));
    char next[] = "00C:\\next.txt";
    EXPECT_EQ(1, engine.CopyCompressedFile(next));
    EXPECT_EQ("next", ReadFile("C:/next.txt"));
}

// The write stops at about a quarter of the data, while much of the body is still unread. The rest
// has to be skipped after the failure, which the final position shows.
TEST_F(Extraction, WriteFailureRemovesThePartialFileAndCountsIt)
{
    const std::string data = NoiseBytes(20000);
    const std::string body = CompressedBody(data);
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, body + CompressedBody("next"));
    fake::SetWriteLimit("C:\\full.bin", 5000);
    char row[] = "00C:\\full.bin";
    EXPECT_EQ(0, engine.CopyCompressedFile(row));
    EXPECT_FALSE(Exists("C:/full.bin"));
    EXPECT_EQ(std::vector<std::string>{"CopyFile C:\\full.bin"}, Lines(engine.m_journal.GetLines()));
    EXPECT_EQ(1, engine.m_journal.GetFailureCount());
    EXPECT_EQ(static_cast<long>(body.size()), Position(record));
}

// A file that is there before, under every mode that writes over it, and a
// row that cannot be written whole: the file keeps its content, nothing else
// is left beside it, and no line is logged (CopyFile would make the
// uninstaller delete the user's file). The next body is still read right.
TEST_F(Extraction, ExistingFileOutlivesARowThatCannotBeWritten)
{
    // Three points at which a row can fail: the existing file cannot be replaced, the body does
    // not inflate, or the new content does not fit on the disk.
    enum Fault { kHeldOpen, kDamaged, kDiskFull };
    const struct
    {
        Fault fault;
        const char* name;
    } faults[] = {{kHeldOpen, "held open without sharing"}, {kDamaged, "damaged body"}, {kDiskFull, "disk full"}};
    const std::string data = NoiseBytes(20000);
    for (const auto& f : faults) {
        for (char mode : {'0', '1', '2', '3', ' '}) {
            SCOPED_TRACE(testing::Message() << f.name << ", mode '" << mode << "'");
            // Every combination starts without the faults of the one before. A limit or a held
            // file left over would hide which fault caused the failure.
            fake::Reset();
            RemoveTree("C:/app");
            ASSERT_EQ(0, mkdir("C:/app", 0777));
            WriteFile("C:/app/file.txt", "the user's own");
            SetLocalTime("C:/app/file.txt", 1999, 1, 1, 12, 0, 0);     // older than the entry
            std::string body = CompressedBody(data);
            if (f.fault == kHeldOpen)
                fake::HoldOpen("C:\\app\\file.txt");
            if (f.fault == kDamaged)
                body[body.size() / 2] ^= 0x55;
            if (f.fault == kDiskFull)
                fake::SetWriteLimit("C:\\app\\", 5000);
            CProjectRecord record;
            CInstallEngine engine(record);
            Attach(record, body + CompressedBody("next"));
            char row[] = "0?C:\\app\\file.txt";
            row[1] = mode;
            EXPECT_EQ(0, engine.CopyCompressedFile(row));
            EXPECT_EQ("the user's own", ReadFile("C:/app/file.txt"));
            // Under mode '3' this also means that file.bak is gone again, and under the others
            // that no partly written file is left.
            EXPECT_EQ(std::vector<std::string>{"file.txt"}, Names("C:/app"));
            EXPECT_EQ(std::vector<std::string>{}, Lines(engine.m_journal.GetLines()));
            ASSERT_EQ(1, engine.m_journal.GetFailureCount());
            EXPECT_STREQ("C:\\app\\file.txt", engine.m_journal.GetFailurePath(0));
            EXPECT_EQ(static_cast<long>(body.size()), Position(record));
            // The fault has to be lifted before the next row, which writes into the same directory
            // and is expected to succeed.
            fake::Reset();
            char next[] = "00C:\\app\\next.txt";
            EXPECT_EQ(1, engine.CopyCompressedFile(next));
            EXPECT_EQ("next", ReadFile("C:/app/next.txt"));
        }
    }
}

// A file that was not there and could not be written keeps its CopyFile line
// (deleting nothing does no harm): the row's parent is a file.
TEST_F(Extraction, NewTargetThatCannotBeCreatedKeepsItsLine)
{
    // A plain file in place of the parent directory makes both creating the directory and opening
    // the target impossible. The row must not clear it away to make room, hence the check of its
    // content.
    WriteFile("C:/plain", "a file where a directory should be");
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, CompressedBody("x"));
    char row[] = "00C:\\plain\\x.txt";
    EXPECT_EQ(0, engine.CopyCompressedFile(row));
    EXPECT_EQ("a file where a directory should be", ReadFile("C:/plain"));
    EXPECT_EQ(std::vector<std::string>{"CopyFile C:\\plain\\x.txt"}, Lines(engine.m_journal.GetLines()));
    EXPECT_EQ(1, engine.m_journal.GetFailureCount());
}

TEST_F(Extraction, RowLongerThanTheRowBufferIsRefusedAndItsBodyConsumed)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    const std::string body = CompressedBody("x");
    Attach(record, body + CompressedBody("next"));
    std::string row = "00C:\\" + std::string(260, 'n');
    EXPECT_EQ(0, engine.CopyCompressedFile(&row[0]));
    EXPECT_EQ(0, engine.m_journal.GetLines().GetSize());
    EXPECT_EQ(1, engine.m_journal.GetFailureCount());
    EXPECT_EQ(static_cast<long>(body.size()), Position(record));
}

// Corruptions of a body in the middle of a package.
struct DamageCase
{
    const char* name;
    std::string (*make)(const std::string& data);
};

// XOR with 0x55 flips four bits, so the byte is sure to change. Near the middle it falls in the
// compressed data, away from the header and the checksum.
std::string FlippedByte(const std::string& data)
{
    std::string s = ZlibStream(data);
    s[s.size() / 2] ^= 0x55;
    return CompressedBodyOf(s, kEntryDate, kEntryTime);
}

// The last four bytes of a zlib stream are its Adler-32. All the data can still be inflated, but
// the stream never reports its end, so having all the output is not enough to call the row good.
std::string CutChecksum(const std::string& data)
{
    std::string s = ZlibStream(data);
    s.resize(s.size() - 4);
    return CompressedBodyOf(s, kEntryDate, kEntryTime);
}

// The compressed data itself breaks off, after part of the file may already have been written.
std::string CutHalf(const std::string& data)
{
    std::string s = ZlibStream(data);
    s.resize(s.size() / 2);
    return CompressedBodyOf(s, kEntryDate, kEntryTime);
}

// The stream ends correctly with seven bytes of the body left over. The leftover alone makes the
// row fail, and the stated length includes it, so the position must end behind it.
std::string TrailingGarbage(const std::string& data)
{
    return CompressedBodyOf(ZlibStream(data) + "GARBAGE", kEntryDate, kEntryTime);
}

// One bit of the checksum is changed. The mismatch is only found at the very end, when all the
// output has been produced, so the target has to be undone even that late.
std::string BadChecksum(const std::string& data)
{
    std::string s = ZlibStream(data);
    s[s.size() - 1] ^= 1;
    return CompressedBodyOf(s, kEntryDate, kEntryTime);
}

// The low four bits of the first byte name the compression method. 0x12 gives 2 where deflate is
// 8, so zlib refuses the stream before producing any output.
std::string BadHeader(const std::string& data)
{
    std::string s = ZlibStream(data);
    s[0] = 0x12;
    return CompressedBodyOf(s, kEntryDate, kEntryTime);
}

// The two header bytes read as 0x78BB = 30907 = 31 * 997, so the header check passes, and bit 0x20
// of the second byte asks for a dictionary. Inflate then stops with a request for one, neither an
// error code nor the end of the stream, and the engine has to treat that as a failure as well.
std::string NeedsDictionary(const std::string& data)
{
    // CMF 0x78, FLG with FDICT set and a valid header check, a dictionary id.
    std::string s = "\x78\xBB" + std::string("\x01\x02\x03\x04", 4) + ZlibStream(data).substr(2);
    return CompressedBodyOf(s, kEntryDate, kEntryTime);
}

// The first stream is complete and correct, but the second is left over. The row must not pass
// with just the first stream's data.
std::string TwoStreams(const std::string& data)
{
    return CompressedBodyOf(ZlibStream(data) + ZlibStream(data), kEntryDate, kEntryTime);
}

// The data stands where the stream should be, with no zlib header or checksum around it.
std::string NotZlibAtAll(const std::string& data)
{
    return CompressedBodyOf(data, kEntryDate, kEntryTime);
}

// Shared by the test with a new target and the one with an earlier file under mode '3', so a case
// added here runs through both.
const DamageCase kDamage[] = {
    {"flipped byte", FlippedByte},
    {"cut Adler-32", CutChecksum},
    {"cut in half", CutHalf},
    {"trailing garbage", TrailingGarbage},
    {"wrong Adler-32", BadChecksum},
    {"bad header", BadHeader},
    {"preset dictionary", NeedsDictionary},
    {"two streams", TwoStreams},
    {"raw bytes", NotZlibAtAll},
};

TEST_F(Extraction, DamagedStreamFailsRemovesTheFileAndLeavesTheReadPositionBehindIt)
{
    // Noise that hardly shrinks on both sides of a long run that shrinks to almost nothing. The
    // stream takes several input chunks, and its middle part inflates to far more than it
    // occupies.
    const std::string data = NoiseBytes(1500) + std::string(40000, 'q') + NoiseBytes(700, 9);
    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.name);
        RemoveTree("C:/d");
        const std::string body = c.make(data);
        CProjectRecord record;
        CInstallEngine engine(record);
        Attach(record, body + CompressedBody("next"));
        char row[] = "00C:\\d\\damaged.bin";
        EXPECT_EQ(0, engine.CopyCompressedFile(row));
        EXPECT_FALSE(Exists("C:/d/damaged.bin"));
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
        // The target was new, so its line stays although the file is removed. Where an earlier
        // file was there, the lines are withdrawn instead.
        EXPECT_EQ(std::vector<std::string>{"CopyFile C:\\d\\damaged.bin"}, Lines(engine.m_journal.GetLines()));
        EXPECT_EQ(static_cast<long>(body.size()), Position(record));
        char next[] = "00C:\\d\\next.txt";
        EXPECT_EQ(1, engine.CopyCompressedFile(next));
        EXPECT_EQ("next", ReadFile("C:/d/next.txt"));
    }
}

TEST_F(Extraction, DamagedStreamUnderModeThreeGivesTheEarlierFileItsNameBack)
{
    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.name);
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        WriteFile("C:/app/tool.exe", "earlier version");
        CProjectRecord record;
        CInstallEngine engine(record);
        // The earlier file has already been renamed when the damage is found, so the failure has
        // to remove the new file, rename the backup back and withdraw both lines.
        Attach(record, c.make(NoiseBytes(2000)));
        char row[] = "03C:\\app\\tool.exe";
        EXPECT_EQ(0, engine.CopyCompressedFile(row));
        EXPECT_EQ("earlier version", ReadFile("C:/app/tool.exe"));
        EXPECT_FALSE(Exists("C:/app/tool.bak"));
        // Neither line may stay: the uninstaller would delete the earlier file.
        EXPECT_EQ(0, engine.m_journal.GetLines().GetSize());
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
    }
}

TEST_F(Extraction, ShortBodyTouchesNothingAndLeavesTheReadPositionAtTheEnd)
{
    // The noise keeps the body longer than 1000 bytes, so the first case cuts inside the stream.
    // The second cuts at 5, inside the 8-byte header, where not even the stated length and stamp
    // are complete.
    const std::string whole = CompressedBody(NoiseBytes(3000));
    struct ShortCase
    {
        const char* name;
        std::string package;
    } cases[] = {
        {"cut inside the stream", whole.substr(0, 1000)},
        {"cut inside the header", whole.substr(0, 5)},
        {"nothing left", ""},
        {"length past the end", CompressedBodyOf(ZlibStream("abc"), kEntryDate, kEntryTime, 0xFFFFFFF0)},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("C:/app");
        ASSERT_EQ(0, mkdir("C:/app", 0777));
        WriteFile("C:/app/keep.txt", "kept");
        // Mode '0' would overwrite the file and mode '3' would rename it. In neither may that
        // begin for a body that is not all there.
        for (char mode : {'0', '3'}) {
            CProjectRecord record;
            CInstallEngine engine(record);
            Attach(record, c.package);
            char row[] = "0?C:\\app\\keep.txt";
            row[1] = mode;
            EXPECT_EQ(0, engine.CopyCompressedFile(row));
            EXPECT_EQ("kept", ReadFile("C:/app/keep.txt"));
            EXPECT_FALSE(Exists("C:/app/keep.bak"));
            EXPECT_EQ(0, engine.m_journal.GetLines().GetSize());
            EXPECT_EQ(1, engine.m_journal.GetFailureCount());
            // The position ends at the end of the package, so a row after this one finds no body
            // and does not start reading in the middle of this one.
            EXPECT_EQ(static_cast<long>(c.package.size()), Position(record));
        }
    }
}

TEST_F(Extraction, ReadsStayWithinThePackageEnd)
{
    // The stream goes on past the stated end of the package (an appended
    // trailer, say): the body counts as short and nothing behind is read.
    const std::string body = CompressedBody("inside") + "TRAILER";
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, body);
    // Ten bytes take in the 8-byte header and two bytes of the stream. The file does hold the
    // rest, so only the limit makes the body short.
    record.m_stream.LimitTo(10);
    char row[] = "00C:\\f.txt";
    EXPECT_EQ(0, engine.CopyCompressedFile(row));
    EXPECT_EQ(10, Position(record));
    EXPECT_FALSE(Exists("C:/f.txt"));
}

TEST_F(Extraction, StoredBodyIsCopiedInChunksWithoutLogOrStamp)
{
    // 6161 bytes: three full pieces of 2048 and a remainder of 17, so that both a full and a
    // partly filled last read occur.
    const std::string data = NoiseBytes(2048 * 3 + 17);
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, StoredBody(data) + StoredBody("second"));
    char path[] = "C:\\WINDOWS\\ZAPREM.EXE";
    const time_t before = time(nullptr);
    EXPECT_EQ(1, engine.CopyFileA(path));
    EXPECT_TRUE(ReadFile("C:/WINDOWS/ZAPREM.EXE") == data);
    EXPECT_EQ(0, engine.m_journal.GetLines().GetSize());
    struct stat st;
    ASSERT_EQ(0, stat("C:/WINDOWS/ZAPREM.EXE", &st));
    // A stored body carries no stamp, so the file keeps the time at which it was written. The
    // second of tolerance allows for a file system clock that runs slightly behind time().
    EXPECT_GE(st.st_mtime, before - 1);
    // A stored body has four bytes in front of its data, where a compressed one has eight.
    EXPECT_EQ(static_cast<long>(4 + data.size()), Position(record));
    char second[] = "C:\\second";
    EXPECT_EQ(1, engine.CopyFileA(second));
    EXPECT_EQ("second", ReadFile("C:/second"));
    EXPECT_EQ(0, engine.m_journal.GetFailureCount());
}

TEST_F(Extraction, StoredBodyFailuresKeepTheReadPositionRight)
{
    {
        // Each part has its own record and engine, so a failure count of 1 belongs to that part
        // alone. The scratch directory is shared, which is why the parts use different targets.
        SCOPED_TRACE("target cannot be created");
        ASSERT_EQ(0, mkdir("C:/dir", 0777));
        CProjectRecord record;
        CInstallEngine engine(record);
        const std::string body = StoredBody(NoiseBytes(5000));
        Attach(record, body + StoredBody("x"));
        char path[] = "C:\\dir";
        EXPECT_EQ(0, engine.CopyFileA(path));
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
        EXPECT_EQ(static_cast<long>(body.size()), Position(record));
    }
    {
        SCOPED_TRACE("short body");
        CProjectRecord record;
        CInstallEngine engine(record);
        // Cut to 3000 of 5004 bytes. A partly written target must not remain, and the position
        // ends where the package does.
        const std::string package = StoredBody(NoiseBytes(5000)).substr(0, 3000);
        Attach(record, package);
        char path[] = "C:\\short.exe";
        EXPECT_EQ(0, engine.CopyFileA(path));
        EXPECT_FALSE(Exists("C:/short.exe"));
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
        EXPECT_EQ(static_cast<long>(package.size()), Position(record));
    }
    {
        SCOPED_TRACE("short body over an earlier uninstaller");
        // The fixture has already made this directory, so the call normally fails and its result
        // is not checked.
        mkdir("C:/WINDOWS", 0777);
        WriteFile("C:/WINDOWS/ZAPREM.EXE", "earlier");
        CProjectRecord record;
        CInstallEngine engine(record);
        const std::string package = StoredBody(NoiseBytes(5000)).substr(0, 3000);
        Attach(record, package);
        char path[] = "C:\\WINDOWS\\ZAPREM.EXE";
        EXPECT_EQ(0, engine.CopyFileA(path));
        EXPECT_EQ("earlier", ReadFile("C:/WINDOWS/ZAPREM.EXE"));
        // The earlier file must be the only entry: a partial copy under another name would show
        // here. This relies on the fixture leaving the directory empty.
        EXPECT_EQ(std::vector<std::string>{"ZAPREM.EXE"}, Names("C:/WINDOWS"));
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
    }
    {
        SCOPED_TRACE("write failure");
        CProjectRecord record;
        CInstallEngine engine(record);
        const std::string body = StoredBody(NoiseBytes(9000));
        Attach(record, body);
        // Writing fails after 100 of 9000 bytes, with nearly all of the body unread. The final
        // position shows that the rest was skipped all the same.
        fake::SetWriteLimit("C:\\full.exe", 100);
        char path[] = "C:\\full.exe";
        EXPECT_EQ(0, engine.CopyFileA(path));
        EXPECT_FALSE(Exists("C:/full.exe"));
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
        EXPECT_EQ(static_cast<long>(body.size()), Position(record));
    }
}

}  // namespace
}  // namespace enginetest
