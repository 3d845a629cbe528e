// The installation: file extraction, the uninstaller and its registry entry,
// program objects and the install log.
#include "engine/InstallEngine.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/BodyInflater.h"
#include "engine/BuildPath.h"
#include "engine/DiagnosticLog.h"
#include "engine/FileVersion.h"
#include "engine/InstallProgress.h"
#include "engine/LogSeal.h"
#include "engine/LogUnion.h"
#include "engine/ProgramObject.h"
#include "engine/SharedFiles.h"
#include "engine/SolidReader.h"
#include "engine/TargetPath.h"
#include "engine/VersionOrder.h"
#include "framework/Ascii.h"
#include "framework/Format.h"
#include "framework/Limits.h"
#include "framework/PackedText.h"
#include "framework/TextCodec.h"
#include "package/FieldReader.h"
#include "package/FileRow.h"
#include "package/Macro.h"
#include "package/PackageLayout.h"
#include "package/SameName.h"
#include "platform/Platform.h"

namespace {

// File rows, expanded object strings, registry paths and values pass through
// kRowBufferSize buffers. A backup name is the target (at most 253 characters) cut and given ".bak".
const int kBackupSize = kRowBufferSize + 8;

// Copies text into a kRowBufferSize buffer and expands its macros; 0 when the text
// or its expansion does not fit.
int ExpandInto(const CInstallEngine& engine, char* buffer, const char* text)
{
    const size_t length = strlen(text);
    if (length + 1 > static_cast<size_t>(kRowBufferSize))
        return 0;
    memcpy(buffer, text, length + 1);
    return engine.ReplaceMacro(buffer, kRowBufferSize);
}

// Formats into a kRowBufferSize buffer; 0 when the result does not fit.
int FormatRow(char* buffer, const char* format, const char* a, const char* b = "")
{
    return VekFormat(buffer, kRowBufferSize, format, a, b) >= 0;
}

// Backup names are tried up to this number: NAME.bak, NAME.1.bak ... NAME.9999.bak.
const unsigned kLastBackupNumber = 9999;

// The backup name of kRowModeBackup: the target cut at the first '.' of its file
// name part, then ".bak", or for number n > 0 ".<n>.bak". backup holds
// kBackupSize bytes; the caller has bounded the target.
void MakeBackupName(const char* target, unsigned number, char* backup)
{
    const size_t length = strlen(target);
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (target[i] == '\\' || target[i] == '/')
            nameStart = i + 1;
    }
    const char* dot = strchr(target + nameStart, '.');
    const size_t keep = dot ? static_cast<size_t>(dot - target) : length;
    memcpy(backup, target, keep);
    if (number == 0)
        memcpy(backup + keep, ".bak", 5);
    else
        VekFormat(backup + keep, kBackupSize - static_cast<int>(keep), ".%u.bak", number);
}

// Makes the file that replaces an existing target, in the target's directory
// (so that it can be renamed over the target), with a name no file has yet.
int MakeTempBeside(const char* target, char* temp)
{
    char directory[kRowBufferSize];
    size_t keep = 0;
    for (size_t i = 0; target[i] != 0; ++i) {
        if (target[i] == '\\' || target[i] == '/')
            keep = i + 1;
    }
    if (keep == 0)
        return PlatMakeTempFile(".", temp);
    if (keep + 1 > sizeof directory)
        return 0;
    memcpy(directory, target, keep);
    directory[keep] = 0;
    return PlatMakeTempFile(directory, temp);
}

// Opens the file a target's bytes are written to, with a large buffer.
FILE* OpenForWriting(const char* path)
{
    FILE* file = PlatOpenFile(path, "wb");
    if (file)
        setvbuf(file, nullptr, _IOFBF, kStreamBufferSize);
    return file;
}

// Sign of (date, time) of the existing file against the entry's: dates
// first, then times, both as unsigned 16-bit numbers.
int CompareStamps(uint16_t oldDate, uint16_t oldTime, uint16_t date, uint16_t time)
{
    if (oldDate != date)
        return oldDate > date ? 1 : -1;
    if (oldTime != time)
        return oldTime > time ? 1 : -1;
    return 0;
}

// The existing file's last-write stamp. One that cannot be read (nor the file
// opened) counts as the oldest.
void ReadStamp(const char* path, uint16_t* date, uint16_t* time)
{
    FILE* probe = PlatOpenFile(path, "rb");
    if (!probe || !PlatGetFileDosTime(probe, date, time))
        *date = *time = 0;
    if (probe)
        fclose(probe);
}

// Ends the writing of a target: a whole file gets the entry's stamp; a file
// that is not whole is removed. Returns 1 when the target is whole; *size
// then holds its length.
int FinishFile(FILE* file, int whole, uint16_t date, uint16_t time, const char* written, long* size)
{
    int failed = !whole;
    *size = 0;
    if (!failed) {
        if (fflush(file) != 0)
            failed = 1;
        else
            PlatSetFileDosTime(file, date, time);
        const long end = ftell(file);
        *size = end > 0 ? end : 0;
    }
    if (fclose(file) != 0)
        failed = 1;
    if (failed)
        PlatDeleteFile(written);
    return !failed;
}

void Pause(int milliseconds)
{
    if (milliseconds > 0)
        PlatSleep(milliseconds);
}

}  // namespace

struct CInstallEngine::StagedFile
{
    CString temp, target, backup;   // backup empty: none
    CString blocker;                // kShapeFileToDir: the earlier file in the way
    int shape;
    int firstLine, lineEnd;         // the row's entries in m_journal
    long size;
};

CInstallEngine::CInstallEngine(CProjectRecord& record, const CInstallScope& scope)
    : m_record(record),
      m_scope(scope),
      m_stream(record.m_stream),
      m_runFailure(RunFailure::None),
      m_spaceNeeded(0),
      m_inUseQuestion(nullptr),
      m_closeApplications(0),
      m_restartNeeded(0),
      m_installedBytes(0),
      m_rowShared(0),
      m_rowFlagsNow(0),
      m_solid(nullptr),
      m_backupIndex(m_backups, CTextIndex::kSameName),
      m_earlierBackupIndex(m_earlierBackups, CTextIndex::kSameName),
      m_claimedIndex(m_claimedBackups, CTextIndex::kSameName),
      m_earlierLogIndex(m_earlierLog, CTextIndex::kSameName)
{
}

CInstallEngine::~CInstallEngine()
{
    delete m_solid;
    for (int i = 0; i < m_staged.GetSize(); ++i)
        delete static_cast<StagedFile*>(m_staged[i]);
}

void CInstallEngine::SetScope(const CInstallScope& scope)
{
    m_scope = scope;
}

int CInstallEngine::OfferDestination()
{
    m_destDir = m_record.m_destDir;
    return FindEarlierInstallation();
}

void CInstallEngine::AddLine(LogLine kind, const char* a, const char* b)
{
    m_journal.Add(kind, a, b);
    if (CDiagnosticLog::IsOpen()) {
        char line[kLogLineSize * 2];
        VekFormat(line, sizeof line, kLogLineFormats[static_cast<int>(kind)].format, a, b != nullptr ? b : "");
        CDiagnosticLog::Write("log line: %s", line);
    }
}

void CInstallEngine::AddFailure(const char* path, InstallFailure kind)
{
    m_journal.AddFailure(kind, path);
    CDiagnosticLog::WriteFailure(path);
}

struct CInstallEngine::FileCopy
{
    char* target = nullptr;     // within the row
    char mode = kRowModeAlways;
    uint32_t length = 0;        // of the body's zlib stream
    uint16_t date = 0;          // the entry's stamp
    uint16_t time = 0;
    long end = 0;               // just behind the body, or the package's end
    int existed = 0;            // the target was there before the row
    int replacing = 0;          // an update mode replaces it: no CopyFile line
    int renamed = 0;            // the existing file has its backup name
    int renameLine = -1;        // the row's Rename entry in m_journal
    int earlierRename = -1;     // the earlier backup the row keeps, in m_earlierBackups
    int staged = 0;             // written beside the target, to be moved in
    int shape = 0;              // a Shape: an earlier entry of the other shape in the way
    int config = 0;             // kRowFlagConfig
    int keep = 0;               // kRowFlagKeepOnRemoval: no CopyFile line
    char* configTarget = nullptr;   // a kept configuration file; target is then its NAME.new
    long size = 0;              // of the file written
    char backup[kBackupSize];
    char blocker[kRowBufferSize];
    char temp[kPlatPathSize];
    char newPath[kRowBufferSize];
};

int CInstallEngine::Fail(RunFailure why)
{
    if (m_runFailure == RunFailure::None) {
        m_runFailure = why;
        CDiagnosticLog::Write("the run cannot finish: %s",
                              VekPackedText("not enough free space\0the rollback journal cannot be written\0"
                                            "a file cannot be written whole\0the install log cannot be written\0"
                                            "the Uninstall key cannot be written\0"
                                            "files are held\0the files cannot be unpacked\0cancelled\0",
                                            static_cast<int>(why) - 1));
    }
    return 0;
}

int CInstallEngine::FailBody(long end, const char* what)
{
    m_stream.SeekForward(end);
    AddFailure(what);
    return 0;
}

void CInstallEngine::PassFileBody(long end)
{
    if (m_solid == nullptr)
        m_stream.SeekForward(end);
    else if (m_solid->CopyRow(nullptr) == 0)
        Fail(RunFailure::Package);
}

void CInstallEngine::SkipFileBody()
{
    if (m_stream.Extension().codec != kBodyCodecSolidLzma) {
        m_stream.SkipBody(kBodyFile);
        return;
    }
    FileCopy copy;
    char none[1] = {0};
    ReadFileRow(none, copy);
    PassFileBody(copy.end);
}

void CInstallEngine::EndSolidBodies()
{
    if (m_solid == nullptr)
        return;
    int rows = 0;
    for (int i = 0; i < m_record.m_files.GetSize(); ++i)
        rows += m_record.m_files[i].GetAt(0) == kRowKindFile;
    if (m_runFailure == RunFailure::None && !m_solid->End(rows - 1))
        Fail(RunFailure::Package);
    delete m_solid;
    m_solid = nullptr;
}

int CInstallEngine::CopyCompressedFile(char* row)
{
    FileCopy copy;
    const int firstLine = m_journal.GetCount();
    copy.config = m_rowFlagsNow & kRowFlagConfig;
    copy.keep = m_rowFlagsNow & kRowFlagKeepOnRemoval;
    if (!ReadFileRow(row, copy)) {
        PassFileBody(copy.end);
        AddFailure(copy.target);
        return 0;
    }
    const Overwrite overwrite = DecideOverwrite(copy);
    if (overwrite == kRefuse) {
        PassFileBody(copy.end);
        AddFailure(copy.target);
        return 0;
    }
    if (overwrite == kSkip) {
        CDiagnosticLog::Write("skipped, the file there is not older: %s", copy.target);
        PassFileBody(copy.end);
        if (m_rowShared)
            RecordSharedFile(copy.target, copy.existed);
        else
            KeepEarlierCopyLine(copy.target);
        return 1;
    }
    const int whole = WriteTarget(copy);
    PassFileBody(copy.end);
    if (!RecordFileRow(copy, !whole))
        return 0;
    if (copy.renamed)
        CDiagnosticLog::Write("backed up to %s at the commit: %s", copy.backup, copy.target);
    CDiagnosticLog::Write(copy.staged ? "written beside the file there, moved in at the commit: %s" : "written: %s",
                          copy.target);
    NoteWrittenHash(copy);
    if (!copy.staged)
        return 1;
    Stage(copy, firstLine);
    // A row written outside a run is put in place at once.
    if (m_rollback.IsOpen())
        return 1;
    const int failures = m_journal.GetFailureCount();
    CommitStaged();
    m_rollback.Finish();
    return m_journal.GetFailureCount() == failures;
}

void CInstallEngine::Stage(const FileCopy& copy, int firstLine)
{
    StagedFile* staged = new StagedFile;
    staged->temp = copy.temp;
    staged->target = copy.target;
    if (copy.renamed)
        staged->backup = copy.backup;
    staged->shape = copy.shape;
    if (copy.shape == kShapeFileToDir)
        staged->blocker = copy.blocker;
    staged->firstLine = firstLine;
    staged->lineEnd = m_journal.GetCount();
    staged->size = copy.size;
    m_staged.Add(staged);
}

void CInstallEngine::CommitStaged()
{
    // Every move is noted, and the journal is on the disk, before the first
    // file that was there moves.
    const int count = m_staged.GetSize();
    int* first = new int[2 * count + 1];
    int* ready = first + count + 1;
    char aside[kPlatPathSize];
    for (int i = 0; i < count; ++i) {
        StagedFile& f = *static_cast<StagedFile*>(m_staged[i]);
        first[i] = m_rollback.GetCount();
        // A target replaced without a backup goes aside, and so does a file
        // that has the backup name already.
        const char* away = f.backup.IsEmpty() ? f.target : f.backup;
        ready[i] = f.shape == kShapeNone || NoteShapeChange(i);
        if (!f.backup.IsEmpty() || PlatFileExists(away)) {
            ready[i] = ready[i] && (PlatFileExists(away) ? FreeNameBeside(away, aside) : 1);
            if (ready[i] && PlatFileExists(away) && !m_rollback.Note(CRollback::kAside, away, aside))
                Fail(RunFailure::Journal);
        }
        if (!f.backup.IsEmpty() && !m_rollback.Note(CRollback::kBackup, f.target, f.backup))
            Fail(RunFailure::Journal);
        if (!m_rollback.Note(CRollback::kPlaced, f.temp, f.target))
            Fail(RunFailure::Journal);
    }
    first[count] = m_rollback.GetCount();
    if (!m_rollback.Flush())
        Fail(RunFailure::Journal);
    char a[kLogLineSize * 2 + 8];
    for (int i = 0; i < count && m_runFailure == RunFailure::None; ++i) {
        StagedFile& f = *static_cast<StagedFile*>(m_staged[i]);
        int moved = ready[i];
        for (int e = first[i]; e < first[i + 1] && moved; ++e) {
            const char* entry = m_rollback.Entry(e);
            if (!strchr("AMPD", entry[0]))
                continue;
            const char* bar = strchr(entry + 1, '|');
            const size_t n = static_cast<size_t>(bar - entry - 1);
            memcpy(a, entry + 1, n);
            a[n] = 0;
            // A directory where the earlier installation had a file: made
            // once that file has moved aside (for the first of its rows).
            if (entry[0] == CRollback::kMadeDir)
                moved = PlatCreateDirectory(a) || PlatIsDirectory(a);
            else
                moved = PlatMoveFile(a, bar + 1);
        }
        if (moved && f.shape != kShapeNone)
            ForgetEarlierEntry(f.shape == kShapeFileToDir ? f.blocker : f.target, f.shape == kShapeDirToFile);
        if (moved)
            continue;
        // The target keeps its name (held open, say): the row alone fails.
        m_rollback.UndoRange(first[i], first[i + 1] - 1);
        PlatDeleteFile(f.temp);
        AddFailure(f.target);
        m_installedBytes -= static_cast<uint64_t>(f.size);
        f.target.Empty();
    }
    delete[] first;
    // The log entries of rows that failed go, the last row's first.
    for (int i = count - 1; i >= 0; --i) {
        StagedFile* f = static_cast<StagedFile*>(m_staged[i]);
        for (int line = f->firstLine; f->target.IsEmpty() && line < f->lineEnd; ++line)
            m_journal.Withdraw(f->firstLine);
        delete f;
    }
    m_staged.RemoveAll();
}

int CInstallEngine::NoteShapeChange(int index)
{
    const StagedFile& f = *static_cast<StagedFile*>(m_staged[index]);
    const char* away = f.shape == kShapeDirToFile ? static_cast<const char*>(f.target) : static_cast<const char*>(f.blocker);
    // Rows below one file of the earlier installation: the first moves it.
    for (int i = 0; i < index && away; ++i) {
        const StagedFile& g = *static_cast<StagedFile*>(m_staged[i]);
        if (g.shape == kShapeFileToDir && f.shape == kShapeFileToDir && IsSameName(g.blocker, away))
            away = nullptr;
    }
    // The earlier directory moves aside whole, its files in it.
    char aside[kPlatPathSize];
    if (away && !FreeNameBeside(away, aside))
        return 0;
    if (away && !m_rollback.Note(CRollback::kAside, away, aside))
        Fail(RunFailure::Journal);
    if (f.shape == kShapeFileToDir)
        NoteNewDirectories(f.target);
    return 1;
}

void CInstallEngine::ForgetEarlierEntry(const char* path, int below)
{
    // The earlier log's lines for what is gone now: its file, or the files
    // of its directory.
    char directory[kLogLineSize];
    for (int i = 0; i < m_earlierLog.GetSize(); ++i) {
        const char* named;
        if (ClassifyLogLine(m_earlierLog[i], &named) != LogLine::CopyFile)
            continue;
        const char* name = below ? strrchr(named, '\\') : nullptr;
        const size_t n = name ? static_cast<size_t>(name - named) : 0;
        if (below && (!name || n + 1 > sizeof directory))
            continue;
        memcpy(directory, named, n);
        directory[n] = 0;
        if (IsSameName(below ? directory : named, path))
            m_earlierLog.SetElementAt(i, "");
    }
}

CInstallEngine::Shape CInstallEngine::FindShapeChange(FileCopy& copy)
{
    if (m_earlierLog.GetSize() == 0 || copy.existed)
        return kShapeNone;
    if (PlatIsDirectory(copy.target))
        return PlatResolvesToItself(copy.target) && HoldsOnlyEarlierFiles(copy.target) ? kShapeDirToFile : kShapeNone;
    // Mostly the target's own directory is there, and so is all of its way.
    const char* last = strrchr(copy.target, '\\');
    const size_t length = strlen(copy.target);
    if (!last || last == copy.target)
        return kShapeNone;
    memcpy(copy.blocker, copy.target, static_cast<size_t>(last - copy.target));
    copy.blocker[last - copy.target] = 0;
    if (PlatIsDirectory(copy.blocker))
        return kShapeNone;
    // The first directory on the target's way that is not one.
    for (size_t i = 1; i < length; ++i) {
        if ((copy.target[i] != '\\' && copy.target[i] != '/') || copy.target[i - 1] == ':')
            continue;
        memcpy(copy.blocker, copy.target, i);
        copy.blocker[i] = 0;
        if (PlatIsDirectory(copy.blocker))
            continue;
        return PlatFileExists(copy.blocker) && FindEarlierCopyLine(copy.blocker) >= 0 &&
                       PlatResolvesToItself(copy.blocker)
                   ? kShapeFileToDir
                   : kShapeNone;
    }
    return kShapeNone;
}

int CInstallEngine::HoldsOnlyEarlierFiles(const char* directory)
{
    char name[kPlatPathSize], path[kLogLineSize];
    int entries = 0;
    for (; PlatDirectoryEntry(directory, entries, name, sizeof name); ++entries) {
        if (VekFormat(path, sizeof path, "%s\\%s", directory, name) < 0 || !PlatFileExists(path) ||
            FindEarlierCopyLine(path) < 0)
            return 0;
    }
    // An empty directory is the earlier installation's only when its log
    // names it.
    return entries > 0 || FindEarlierLine(LogLine::CreateFolder, directory) >= 0;
}

int CInstallEngine::SettleFilesInUse()
{
    for (int i = 0; i < m_staged.GetSize(); ++i) {
        const StagedFile& f = *static_cast<StagedFile*>(m_staged[i]);
        if (PlatFileExists(f.target))
            m_inUse.Add(f.target);
        if (!f.backup.IsEmpty() && PlatFileExists(f.backup))
            m_inUse.Add(f.backup);
    }
    if (m_inUse.Settle(m_inUseQuestion, m_closeApplications))
        return 1;
    // The held files are what could not be installed.
    for (int i = 0; i < m_inUse.HeldCount(); ++i)
        AddFailure(m_inUse.Held(i));
    return 0;
}

void CInstallEngine::NoteNewDirectories(const char* path)
{
    char prefix[kRowBufferSize];
    const size_t length = strlen(path);
    if (length + 1 > sizeof prefix)
        return;
    // Mostly the target's own directory is there, and with it all of its way:
    // one look instead of one for each level.
    size_t last = length;
    while (last > 0 && path[last - 1] != '\\' && path[last - 1] != '/')
        --last;
    if (last > 1) {
        memcpy(prefix, path, last - 1);
        prefix[last - 1] = 0;
        if (PlatIsDirectory(prefix))
            return;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((path[i] != '\\' && path[i] != '/') || path[i - 1] == ':' || path[i - 1] == '\\')
            continue;
        memcpy(prefix, path, i);
        prefix[i] = 0;
        if (!PlatIsDirectory(prefix) && !m_rollback.Note(CRollback::kMadeDir, prefix))
            Fail(RunFailure::Journal);
    }
}

int CInstallEngine::MoveAside(const char* path)
{
    char aside[kPlatPathSize];
    if (!PlatFileExists(path))
        return 1;
    if (!FreeNameBeside(path, aside) || !m_rollback.Note(CRollback::kAside, path, aside) || !m_rollback.Flush())
        return Fail(RunFailure::Journal);
    return PlatMoveFile(path, aside);
}

int CInstallEngine::FreeNameBeside(const char* path, char* name)
{
    // The file made for the name is noted, so that it goes even when it
    // cannot be deleted at once.
    if (!MakeTempBeside(path, name) || !m_rollback.Note(CRollback::kTemp, name))
        return 0;
    return PlatDeleteFile(name);
}

int CInstallEngine::JournalPath(char* path)
{
    char name[16];
    VekFormat(name, sizeof name, "ZAP%08X.JNL", StringCrc32(m_record.m_product, 0));
    // Where the installation's own user may write: the Windows directory for
    // the machine, the user's program-files directory (made when missing) for
    // the user.
    const char* directory = m_record.m_windowsDir;
    if (!m_scope.IsMachineWide()) {
        directory = m_record.m_userProgramFilesDir;
        if (directory[0] != 0 && !PlatIsDirectory(directory))
            PlatCreateDirectory(directory);
    }
    return VekFormat(path, kLogLineSize, "%s\\%s", directory, name) >= 0;
}

int CInstallEngine::Recover()
{
    char path[kLogLineSize];
    return JournalPath(path) ? CRollback::Recover(path) : 0;
}

int CInstallEngine::EnoughSpace()
{
    const PackageExtension& extension = m_stream.Extension();
    if (!extension.hasTotalSize)
        return 1;
    // The volume is asked through the deepest directory of the destination
    // that is there already.
    char directory[kRowBufferSize];
    FormatRow(directory, "%s", m_destDir);
    while (directory[0] != 0 && !PlatIsDirectory(directory)) {
        char* cut = strrchr(directory, '\\');
        if (!cut)
            cut = directory;
        *cut = 0;
    }
    uint64_t free = 0;
    if (directory[0] == 0 || !PlatGetFreeSpace(directory, &free))
        return 1;
    // The files, a sixteenth for the file system's own needs, and 64 KiB for
    // the log and the journal.
    const uint64_t total = extension.totalSize;
    m_spaceNeeded = total + total / 16 + (64u << 10);
    return free >= m_spaceNeeded;
}

int CInstallEngine::ReadFileRow(char* row, FileCopy& copy)
{
    int whole;
    if (m_stream.Extension().codec == kBodyCodecSolidLzma) {
        // The first file row begins the solid bodies; each row's size and
        // stamp come from them.
        if (m_solid == nullptr) {
            m_solid = new CSolidReader;
            if (!m_solid->Begin(m_stream, m_stream.Extension()))
                Fail(RunFailure::Package);
        }
        whole = m_runFailure != RunFailure::Package && m_solid->NextRow(&copy.length, &copy.date, &copy.time);
        if (!whole)
            Fail(RunFailure::Package);
    } else {
        PackageBody body;
        whole = m_stream.NextFileBody(&body) > 0;
        copy.end = body.end;
        copy.length = body.length;
        copy.date = body.date;
        copy.time = body.time;
    }

    const size_t rowLength = strlen(row);
    copy.target = rowLength >= kRowPathStart ? row + kRowPathStart : row + rowLength;
    if (rowLength >= kRowPathStart)
        copy.mode = row[1];

    // A body that runs past the package, or a row longer than the run's row
    // buffer, is refused before anything on disk is touched.
    if (!whole || rowLength < kRowPathStart || rowLength + 1 > static_cast<size_t>(kRowBufferSize))
        return 0;
    // A backup this installation made holds the user's earlier file, which the
    // uninstaller gives back: no later row may write over it.
    if (m_backups.GetSize() > 0 && m_backupIndex.Find(copy.target) >= 0)
        return 0;
    // So does a backup an earlier installation of the product made.
    return !(m_earlierBackups.GetSize() > 0 && m_earlierBackupIndex.Find(copy.target) >= 0);
}

CInstallEngine::Overwrite CInstallEngine::DecideOverwrite(FileCopy& copy)
{
    // Whether a file is there is asked of its attributes, not by opening it:
    // one that another process holds open without sharing is there all the
    // same, and must neither be written nor, on a failure, be logged for the
    // uninstaller to delete.
    copy.existed = PlatFileExists(copy.target);
    // A file reached through a link or junction is not the one the row names:
    // it is neither replaced nor backed up.
    if (copy.existed && !PlatResolvesToItself(copy.target))
        return kRefuse;
    if (copy.config)
        return DecideConfig(copy);
    // kRowModeAlways overwrites an existing file unseen.
    if (copy.mode == kRowModeAlways || !copy.existed)
        return kWrite;
    uint16_t oldDate, oldTime;
    ReadStamp(copy.target, &oldDate, &oldTime);
    const int order = CompareStamps(oldDate, oldTime, copy.date, copy.time);
    if ((copy.mode == kRowModeIfNewer && order >= 0) || (copy.mode == kRowModeUnlessOlder && order > 0))
        return kSkip;
    if (copy.mode == kRowModeIfNewer || copy.mode == kRowModeUnlessOlder)
        copy.replacing = 1;
    if (copy.mode == kRowModeBackup && !MakeBackup(copy))
        return kRefuse;
    return kWrite;
}

CInstallEngine::Overwrite CInstallEngine::DecideConfig(FileCopy& copy)
{
    // The row stores the backup mode for installers that know no row flags.
    copy.mode = kRowModeAlways;
    char current[kLogCheckSize];
    const int entry = copy.existed ? m_configHashes.Find(copy.target) : -1;
    const ConfigChoice choice =
        DecideConfigFile(copy.existed, entry >= 0 ? m_configHashes.GetHash(entry) : nullptr,
                         copy.existed && HashLogFile(copy.target, current) ? current : nullptr);
    if (choice != ConfigChoice::Keep)
        return kWrite;
    // The user's file stays as it is; the new version goes beside it, ours.
    const size_t length = strlen(copy.target);
    if (length + sizeof ".new" > sizeof copy.newPath)
        return kRefuse;
    memcpy(copy.newPath, copy.target, length);
    memcpy(copy.newPath + length, ".new", sizeof ".new");
    copy.configTarget = copy.target;
    copy.target = copy.newPath;
    copy.existed = PlatFileExists(copy.target);
    return copy.existed && !PlatResolvesToItself(copy.target) ? kRefuse : kWrite;
}

void CInstallEngine::NoteWrittenHash(const FileCopy& copy)
{
    // A package laid out as the plain format has it (no extension record)
    // installs exactly the files it always did: no hash file.
    const int extended = m_stream.Extension().found || !m_rowFlags.IsEmpty();
    const char kind = copy.config ? kConfigFile : !extended ? 0 : copy.mode == kRowModeBackup ? kBackupFile : copy.keep ? kKeptFile : 0;
    char hash[kLogCheckSize];
    if (kind == 0 || !HashLogFile(copy.staged ? copy.temp : copy.target, hash))
        return;
    // A kept file's entry is the new version's: the file counts as the
    // user's until it is that version again.
    m_configHashes.Set(copy.configTarget ? copy.configTarget : copy.target, kind, hash);
    if (!copy.configTarget)
        return;
    PrepareToAdd(m_keptConfigs);
    m_keptConfigs.Add(copy.configTarget);
    PrepareToAdd(m_keptConfigs);
    m_keptConfigs.Add(copy.target);
}

int CInstallEngine::MakeBackup(FileCopy& copy)
{
    // A file an earlier installation wrote that the user has changed since
    // is theirs now: it is backed up as any file of theirs would be. Without
    // a hash (an installation that kept none) it counts as unchanged.
    const int written = m_configHashes.Find(copy.target);
    const int changed = written >= 0 && FileChangedSince(copy.target, m_configHashes.GetHash(written));
    // A target that is its own backup name (A.BAK) is not installed; the
    // existing file stays as it is.
    MakeBackupName(copy.target, 0, copy.backup);
    if (IsSameName(copy.backup, copy.target))
        return 0;
    // The backup takes the first name of its series that no file has: one
    // that is there (the user's own A.bak, say) is never deleted or written
    // over.
    for (unsigned number = 0;; ++number) {
        if (number > kLastBackupNumber)
            return 0;
        MakeBackupName(copy.target, number, copy.backup);
        // A backup an earlier installation of the product made holds the
        // user's file from before it, and the target is ours: the backup stays
        // as it is, the target is replaced whole as the always-write mode
        // replaces it, and the earlier Rename line stands where the row's own
        // would.
        const int earlier = m_earlierBackups.GetSize() > 0 ? m_earlierBackupIndex.Find(copy.backup) : -1;
        if (earlier >= 0 && changed)
            continue;
        if (earlier >= 0) {
            // Two rows of one run that share a backup: only the first keeps it.
            if (m_claimedBackups.GetSize() > 0 && m_claimedIndex.Find(copy.backup) >= 0)
                return 0;
            PrepareToAdd(m_claimedBackups);
            m_claimedBackups.Add(copy.backup);
            copy.earlierRename = earlier;
            return 1;
        }
        // Two rows of this run whose backups share a name (A.TXT and then
        // A.DAT): only the first is installed.
        if (m_backupIndex.Find(copy.backup) >= 0)
            return 0;
        if (!PlatFileExists(copy.backup) && !PlatIsDirectory(copy.backup))
            break;
    }
    // Without its Rename line the uninstaller could not give the file its
    // name back, so such a row is not installed.
    const size_t lineLength = strlen("Rename \"\" \"\"") + strlen(copy.target) + strlen(copy.backup);
    if (lineLength + 1 > static_cast<size_t>(kLogLineSize))
        return 0;
    // A file the earlier installation wrote and kept no backup for is ours:
    // there is nothing of the user's to keep, and a backup of it would come
    // back on removal. It is replaced whole, as the always-write mode does.
    if (!changed && (FindEarlierCopyLine(copy.target) >= 0 || written >= 0))
        return 1;
    // The rename is the commit's: a file that keeps its name then (held
    // open, say) fails its row, and the existing file stays as it is.
    copy.renamed = 1;
    AddLine(LogLine::Rename, copy.target, copy.backup);
    copy.renameLine = m_journal.GetCount() - 1;
    return 1;
}

const char* CInstallEngine::OpenTarget(FileCopy& copy)
{
    // Noted before the file is opened, so that a stop anywhere leaves
    // nothing the journal does not name.
    copy.temp[0] = 0;
    const char* written = copy.target;
    if (copy.staged) {
        // Below a file that goes, the staged copy waits beside that file.
        if (!MakeTempBeside(copy.shape == kShapeFileToDir ? copy.blocker : copy.target, copy.temp))
            return nullptr;
        written = copy.temp;
    }
    if (!m_rollback.Note(copy.staged ? CRollback::kTemp : CRollback::kMadeFile, written))
        Fail(RunFailure::Journal);
    return written;
}

int CInstallEngine::WriteTarget(FileCopy& copy)
{
    copy.shape = FindShapeChange(copy);
    if (copy.shape == kShapeNone) {
        NoteNewDirectories(copy.target);
        BuildPath(copy.target);
    }
    // An existing file is replaced only by a whole one: the body goes to a new
    // file beside it, which the commit moves in, so a damaged body, a full
    // disk or a stop leaves the earlier file as it was. A target that is not
    // there yet is written directly; one whose way an earlier entry of the
    // other shape blocks waits beside that entry.
    copy.staged = copy.existed || copy.shape != kShapeNone;
    const char* written = OpenTarget(copy);
    if (!written)
        return 0;
    FILE* file = OpenForWriting(written);
    if (!file) {
        if (copy.temp[0])
            PlatDeleteFile(copy.temp);
        return 0;
    }
    int whole = m_solid != nullptr ? m_solid->CopyRow(file) : InflateBody(m_stream.File(), copy.length, file);
    if (whole == 0 && m_solid != nullptr)
        Fail(RunFailure::Package);
    whole = whole > 0;
    // A body that inflates whole but does not reach the disk: the volume is full.
    if (!whole && ferror(file))
        Fail(RunFailure::DiskFull);
    if (!FinishFile(file, whole, copy.date, copy.time, written, &copy.size))
        return whole ? Fail(RunFailure::DiskFull) : 0;
    // A file the earlier installation's log names is measured with that log.
    if (FindEarlierCopyLine(copy.target) < 0)
        m_installedBytes += static_cast<uint64_t>(copy.size);
    return 1;
}

int CInstallEngine::RecordFileRow(const FileCopy& copy, int failed)
{
    if (failed) {
        AddFailure(copy.target);
        // The earlier file gets its name back. Its lines go too: read by the
        // uninstaller, CopyFile would delete that very file.
        if (copy.renamed) {
            m_journal.Withdraw(copy.renameLine);
            return 0;
        }
    }
    if (copy.renameLine >= 0) {
        PrepareToAdd(m_backups);
        m_backups.Add(copy.backup);
    }
    if (!failed && copy.earlierRename >= 0)
        m_journal.AddRead(m_earlierRenames[copy.earlierRename]);
    // A shared file is counted, not owned: logged only when it is there.
    if (m_rowShared) {
        if (!failed)
            RecordSharedFile(copy.target, copy.existed);
        return failed ? 0 : 1;
    }
    // A file kept on removal has no line at all.
    if (copy.keep)
        return failed ? 0 : 1;
    // A failed row leaves a file that was there before as it was, so its line
    // would only make the uninstaller delete the user's file. A target that
    // was not there keeps its line: deleting nothing does no harm.
    if (!copy.replacing && !(failed && copy.existed))
        AddLine(LogLine::CopyFile, copy.target);
    else if (copy.replacing && !failed)
        KeepEarlierCopyLine(copy.target);
    return failed ? 0 : 1;
}

void CInstallEngine::LoadRowFlags()
{
    const int rows = m_record.m_files.GetSize();
    if (m_stream.Extension().rowFlagsLength == 0 || rows == 0)
        return;
    unsigned char* flags = static_cast<unsigned char*>(malloc(static_cast<size_t>(rows) + 1));
    if (flags == nullptr)
        return;
    if (m_stream.ReadRowFlags(flags, rows)) {
        const uint8_t known = kRowFlagShared | kRowFlagConfig | kRowFlagKeepOnRemoval;
        for (int i = 0; i < rows; ++i)
            flags[i] = static_cast<unsigned char>('0' + (flags[i] & known));
        flags[rows] = 0;
        m_rowFlags = reinterpret_cast<const char*>(flags);
        for (int i = 0; i < rows; ++i)
            flags[i] = ((flags[i] - '0') & kRowFlagShared) ? '1' : '0';
        m_sharedRows = reinterpret_cast<const char*>(flags);
    }
    free(flags);
}

int CInstallEngine::FindEarlierCopyLine(const char* target)
{
    return FindEarlierLine(LogLine::CopyFile, target);
}

int CInstallEngine::FindEarlierLine(LogLine kind, const char* target)
{
    if (m_earlierLog.GetSize() == 0)
        return -1;
    char line[kLogLineSize];
    if (VekFormat(line, sizeof line, kLogLineFormats[static_cast<int>(kind)].format, target) < 0)
        return -1;
    return m_earlierLogIndex.Find(line);
}

void CInstallEngine::RecordSharedFile(const char* target, int existed)
{
    // A file the earlier installation of this product wrote is ours, not
    // another product's that did not count it.
    if (FindEarlierLine(LogLine::SharedFile, target) < 0)
        CountSharedUse(target, existed && FindEarlierCopyLine(target) < 0);
    AddLine(LogLine::SharedFile, target);
}

void CInstallEngine::CountSharedUse(const char* target, int existed)
{
    // The count as it was goes into the journal first: a run rolled back
    // leaves it so.
    if (!m_rollback.NoteKey(m_scope.Root(), kSharedFilesKey, &target, 1) || !m_rollback.Flush()) {
        Fail(RunFailure::Journal);
        return;
    }
    AddSharedFileUse(m_scope.Root(), target, existed);
}

void CInstallEngine::KeepEarlierCopyLine(const char* target)
{
    const int earlier = FindEarlierCopyLine(target);
    if (earlier < 0)
        return;
    m_journal.AddRead(m_earlierLog[earlier]);
}

int CInstallEngine::CopyFileA(char* path)
{
    PackageBody body;
    const int whole = m_stream.NextStoredBody(&body) > 0;
    const long end = body.end;
    if (!whole)
        return FailBody(end, path);
    uint32_t left = body.length;

    NoteNewDirectories(path);
    BuildPath(path);
    // The uninstaller of an earlier installation may be there already, named
    // by other products' uninstall entries: it is replaced only by a whole
    // copy, written beside it first and moved in by the commit.
    FileCopy copy;
    copy.target = path;
    copy.staged = PlatFileExists(path);
    const char* written = OpenTarget(copy);
    FILE* file = written ? OpenForWriting(written) : nullptr;
    if (!file) {
        if (copy.temp[0])
            PlatDeleteFile(copy.temp);
        return FailBody(end, path);
    }
    int failed = 0;
    char buffer[kStoredCopySize];
    while (left > 0) {
        const size_t chunk = left < static_cast<uint32_t>(kStoredCopySize) ? left : kStoredCopySize;
        if (fread(buffer, 1, chunk, m_stream.File()) != chunk || fwrite(buffer, 1, chunk, file) != chunk) {
            failed = 1;
            break;
        }
        left -= static_cast<uint32_t>(chunk);
    }
    if (fclose(file) != 0)
        failed = 1;
    m_stream.SeekForward(end);
    if (failed) {
        PlatDeleteFile(written);
        AddFailure(path);
        return Fail(RunFailure::DiskFull);
    }
    // The uninstaller every product of the machine shares is never replaced
    // by an older build: its version resource decides.
    if (copy.staged && m_scope.IsMachineWide() && ReadFileVersion(written) < ReadFileVersion(path)) {
        PlatDeleteFile(written);
        return 1;
    }
    if (copy.staged)
        Stage(copy, m_journal.GetCount());
    if (copy.staged && !m_rollback.IsOpen()) {
        const int failures = m_journal.GetFailureCount();
        CommitStaged();
        m_rollback.Finish();
        return m_journal.GetFailureCount() == failures;
    }
    return 1;
}

int CInstallEngine::RunInstallation(const char* destination, CInstallProgress* progress, int pauseMs)
{
    CInstallProgress noWindow;
    CInstallProgress& window = progress ? *progress : noWindow;

    ReserveLogLines();
    m_journal.SetNarrowLines(m_record.m_textEncoding == kTextCp1252 && PlatRunsUtf8());
    if (!m_record.m_runEntryEarly.IsEmpty())
        AddLine(LogLine::Run, m_record.m_runEntryEarly);
    SetDestination(destination);
    CDiagnosticLog::Write("installing into %s (%s)", static_cast<const char*>(m_destDir),
                          m_earlierDir.IsEmpty() ? "no earlier installation" : "over an earlier installation");
    LoadRowFlags();
    char journal[kLogLineSize];
    if (!EnoughSpace())
        Fail(RunFailure::NoSpace);
    else if (!JournalPath(journal) || !m_rollback.Open(journal))
        Fail(RunFailure::Journal);
    // Staging: new files under their names, replacements beside their targets.
    if (m_runFailure == RunFailure::None) {
        CDiagnosticLog::Write("staging: %d rows", m_record.m_files.GetSize());
        InstallFileRows(window, pauseMs);
    }
    EndSolidBodies();
    if (m_runFailure == RunFailure::None && m_record.m_installUninstaller == 1)
        CopyUninstaller();
    if (m_runFailure == RunFailure::None && window.Cancelled())
        Fail(RunFailure::Cancelled);
    if (m_runFailure == RunFailure::None && !SettleFilesInUse())
        Fail(RunFailure::InUse);
    // The commit: no Cancel from here on.
    window.EndStaging();
    if (m_runFailure == RunFailure::None) {
        CDiagnosticLog::Write("commit: moving %d staged files into place", m_staged.GetSize());
        CommitStaged();
    }
    if (m_runFailure == RunFailure::None && m_record.m_installUninstaller == 1)
        RegisterUninstaller();
    if (m_runFailure == RunFailure::None)
        CreateProgramObjects(window);
    if (!m_record.m_runEntryLate.IsEmpty())
        AddLine(LogLine::Run, m_record.m_runEntryLate);
    AddLine(LogLine::Application, m_record.m_product, m_record.m_version);
    MergeEarlierLog();
    if (m_runFailure == RunFailure::None)
        KeepRefusedLog();
    if (m_runFailure == RunFailure::None && WriteLog())
        RetireEarlierLog();
    if (m_runFailure == RunFailure::None)
        ProtectAndRegisterLog();
    if (m_runFailure == RunFailure::None)
        WriteConfigHashes();
    if (m_runFailure != RunFailure::None || !m_rollback.Finish()) {
        Fail(RunFailure::Journal);
        m_rollback.RollBack();
        CDiagnosticLog::Write("rolled back: the machine is as it was");
    } else {
        CDiagnosticLog::Write("committed: %d items could not be installed", m_journal.GetFailureCount());
    }
    m_restartNeeded = m_runFailure == RunFailure::None && m_rollback.AtRestart() > 0;
    m_inUse.RestartClosed();
    Pause(pauseMs);
    window.End();
    return m_runFailure == RunFailure::None;
}

void CInstallEngine::ReserveLogLines()
{
    // At most two lines per file row (Rename and CopyFile), one per program
    // object and five more: the log grows in eighths of that rather than four
    // slots at a time, each growth copying every slot.
    const int mostLines = 2 * m_record.m_files.GetSize() + m_record.m_objectClasses.GetSize() + 5;
    m_journal.SetGrowBy(mostLines / 8 > 4 ? mostLines / 8 : 4);
}

void CInstallEngine::SetDestination(const char* destination)
{
    if (!destination)
        return;
    char directory[kRowBufferSize];
    size_t n = strlen(destination);
    if (n > static_cast<size_t>(kRowLimit))
        n = kRowLimit;
    memcpy(directory, destination, n);
    directory[n] = 0;
    m_destDir = directory;
}

void CInstallEngine::InstallFileRows(CInstallProgress& window, int pauseMs)
{
    const int rows = m_record.m_files.GetSize();
    window.SetPosition(0, rows + 1);
    AddLine(LogLine::CreateFolder, m_destDir);
    window.SetText(0, "Copying file:");

    for (int i = 0; i < rows && m_runFailure == RunFailure::None; ++i) {
        window.SetPosition(i, rows + 1);
        window.SetPosition(i + 1, rows + 1);
        char row[kRowBufferSize];
        // A relative target would be taken against the current directory,
        // and logged so: it goes below the destination instead.
        if (!ExpandInto(*this, row, m_record.m_files[i]) ||
            (row[0] != 0 && row[1] != 0 &&
             !MakeTargetAbsolute(row + kRowPathStart, kRowBufferSize - kRowPathStart, m_destDir))) {
            // Not installed; a file row's body must still go by.
            if (m_record.m_files[i].GetAt(0) == kRowKindFile)
                SkipFileBody();
            AddFailure(RowPath(m_record.m_files[i]));
        } else if (row[0] == kRowKindFile) {
            window.SetText(1, RowPath(row));
            m_rowShared = i < m_sharedRows.GetLength() && m_sharedRows.GetAt(i) == '1';
            m_rowFlagsNow = i < m_rowFlags.GetLength() ? m_rowFlags.GetAt(i) - '0' : 0;
            CopyCompressedFile(row);
            m_rowShared = 0;
            m_rowFlagsNow = 0;
        } else if (row[0] == kRowKindFolder) {
            AddLine(LogLine::CreateFolder, RowPath(row));
        }
        Pause(pauseMs);
        if (window.Cancelled())
            Fail(RunFailure::Cancelled);
    }
}

void CInstallEngine::CopyUninstaller()
{
    char path[kRowBufferSize];
    if (m_scope.FormatUninstallerPath(m_scope.UninstallerDirectory(m_record.m_windowsDir, m_destDir), path,
                                      sizeof path)) {
        const int existed = PlatFileExists(path);
        if (!CopyFileA(path))
            return;
        // Beside the log it is the product's own file, and goes with it.
        if (!m_scope.IsMachineWide())
            AddLine(LogLine::CopyFile, path);
        // In the Windows directory it is every product's: counted as a
        // shared file, so that the last removal takes it.
        else if (m_scope.GetKind() == CInstallScope::kAllUsers)
            RecordSharedFile(path, existed);
        // A package without a declared scope logs nothing for it (its log
        // stays as the record alone describes it). Where others count it,
        // it counts once more, for good: their last removal must not take
        // the uninstaller this product's entry names.
        else if (uint32_t count; PlatQueryDwordValue(m_scope.Root(), kSharedFilesKey, path, &count))
            CountSharedUse(path, 1);
    } else {
        m_stream.SkipBody(kBodyStored);
        AddFailure(m_scope.UninstallerFile());
    }
}

namespace {

// Bytes of the files the CopyFile lines name, as they lie on disk now.
uint64_t NamedFileBytes(const CStringArray& lines)
{
    uint64_t bytes = 0;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const char* path;
        if (ClassifyLogLine(lines[i], &path) != LogLine::CopyFile)
            continue;
        FILE* file = PlatOpenFile(path, "rb");
        if (file == nullptr)
            continue;
        if (fseek(file, 0, SEEK_END) == 0) {
            const long size = ftell(file);
            if (size > 0)
                bytes += static_cast<uint64_t>(size);
        }
        fclose(file);
    }
    return bytes;
}

}  // namespace

void CInstallEngine::RegisterUninstaller()
{
    char key[kRowBufferSize];
    if (!m_scope.FormatProductKey(m_record.m_product, key, sizeof key)) {
        AddFailure(m_record.m_product);
        return;
    }
    // The values as they were, so that a rollback can give them back.
    static const char* const kValueNames[] = {"DisplayName", "UninstallString", "QuietUninstallString",
                                              "DisplayVersion", "Publisher", "InstallLocation", "DisplayIcon",
                                              "EstimatedSize", "InstallDate", "NoModify", "NoRepair",
                                              kLogCheckValueName, kConfigHashValueName, CInstallScope::kScopeValueName};
    if (!m_rollback.NoteKey(m_scope.Root(), m_scope.UninstallKey(), nullptr, 0) ||
        !m_rollback.NoteKey(m_scope.Root(), key, kValueNames, sizeof kValueNames / sizeof kValueNames[0]) ||
        !m_rollback.Flush()) {
        Fail(RunFailure::Journal);
        return;
    }
    // The last removal before this run may have left the Windows
    // directory's uninstaller to the next restart, which would delete it
    // under this product's entry.
    char uninstaller[kRowBufferSize];
    if (m_scope.IsMachineWide() && m_scope.FormatUninstallerPath(m_record.m_windowsDir, uninstaller, sizeof uninstaller))
        PlatKeepAtRestart(uninstaller);
    PlatCloseKey(PlatCreateKey(m_scope.Root(), m_scope.UninstallKey()));
    PlatKey productKey = PlatCreateKey(m_scope.Root(), key);
    AddLine(LogLine::CreateKey, key);
    int registered = productKey != 0;
    int fits = 1;
    // Each text value is formatted into a row; one that does not fit is not
    // written and counts as a failure of the key.
    struct TextValue
    {
        const char* name;
        const char* format;
        const char* a;
        const char* b;
        int fromRecordAlone;    // the value is one record text: none when it is empty
    };
    TextValue texts[] = {
        {"DisplayName", m_record.m_version.IsEmpty() ? "%s" : "%s %s", m_record.m_product, m_record.m_version, 0},
        {m_scope.UninstallCommandValue(0), m_scope.UninstallCommandFormat(0), m_record.m_windowsDir, m_destDir, 0},
        // The removal with no window, for deployment tools.
        {m_scope.UninstallCommandValue(1), m_scope.UninstallCommandFormat(1), m_record.m_windowsDir, m_destDir, 0},
        {"DisplayVersion", "%s", m_record.m_version, "", 1},
        {"Publisher", "%s", m_record.m_company, "", 1},
        {"InstallLocation", "%s", m_destDir, "", 1},
    };
    const char* uninstallerDir = m_scope.UninstallerDirectory(m_record.m_windowsDir, m_destDir);
    texts[1].a = uninstallerDir;
    texts[2].a = uninstallerDir;
    char value[kRowBufferSize];
    for (const TextValue& text : texts) {
        if (text.fromRecordAlone && text.a[0] == 0)
            continue;
        if (FormatRow(value, text.format, text.a, text.b))
            registered &= PlatSetStringValue(productKey, text.name, value);
        else
            fits = 0;
    }
    if (FindDisplayIcon(value))
        registered &= PlatSetStringValue(productKey, "DisplayIcon", value);
    else
        fits = 0;
    // The product's files after the run, in KiB rounded up: every file the
    // merged log will name. Those of an earlier installation (written again
    // by this run or not) are measured on disk now, the others as written.
    const uint64_t kib = (m_installedBytes + NamedFileBytes(m_earlierLog) + 1023) >> 10;
    registered &= PlatSetDwordValue(productKey, "EstimatedSize", kib > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                                                  : static_cast<uint32_t>(kib));
    int year, month, day;
    PlatGetLocalDate(&year, &month, &day);
    char date[40];
    VekFormat(date, sizeof date, "%04d%02d%02d", year, month, day);
    registered &= PlatSetStringValue(productKey, "InstallDate", date);
    // Which Programs folder the log's shortcuts are in, for the removal.
    if (m_scope.ScopeValue())
        registered &= PlatSetStringValue(productKey, CInstallScope::kScopeValueName, m_scope.ScopeValue());
    // The uninstaller only removes: it can neither change nor repair.
    registered &= PlatSetDwordValue(productKey, "NoModify", 1);
    registered &= PlatSetDwordValue(productKey, "NoRepair", 1);
    PlatCloseKey(productKey);
    // A value too long to be written fails the key alone; a key the system
    // does not take stops the run.
    if (!registered || !fits)
        AddFailure(key);
    if (!registered)
        Fail(RunFailure::Key);
    else
        CDiagnosticLog::Write("Uninstall key values written: %s", key);
}

int CInstallEngine::FindDisplayIcon(char* icon)
{
    // The program of the first shortcut that names one; without such a
    // shortcut, the uninstaller.
    const int objects = m_record.m_objectClasses.GetSize() < m_record.m_objectPaths.GetSize() ? m_record.m_objectClasses.GetSize()
                                                                             : m_record.m_objectPaths.GetSize();
    for (int i = 0; i < objects; ++i) {
        if (IsFolderClass(m_record.m_objectClasses[i]) || m_record.m_objectPaths[i].IsEmpty())
            continue;
        if (ExpandInto(*this, icon, m_record.m_objectPaths[i]))
            return 1;
        break;
    }
    return m_scope.FormatUninstallerName(m_scope.UninstallerDirectory(m_record.m_windowsDir, m_destDir), icon,
                                         kRowBufferSize);
}

void CInstallEngine::CreateProgramObjects(CInstallProgress& window)
{
    const int rows = m_record.m_files.GetSize();
    window.SetPosition(rows, rows + 1);
    window.SetPosition(rows + 1, rows + 1);
    window.SetText(0, "Creating program objects...");
    window.SetText(1, "");

    // The six lists always have the same length; the shortest bounds the walk.
    int objects = m_record.m_objectClasses.GetSize();
    const CStringArray* lists[] = {&m_record.m_objectTitles, &m_record.m_objectIds, &m_record.m_objectLocations, &m_record.m_objectWorkDirs,
                                   &m_record.m_objectPaths};
    for (const CStringArray* list : lists) {
        if (list->GetSize() < objects)
            objects = list->GetSize();
    }
    for (int i = 0; i < objects && m_runFailure == RunFailure::None; ++i) {
        const char* cls = m_record.m_objectClasses[i];
        const char* title = m_record.m_objectTitles[i];
        const char* location = m_record.m_objectLocations[i];
        char path[kRowBufferSize], arguments[kRowBufferSize], workDir[kRowBufferSize];
        if (!ExpandInto(*this, path, m_record.m_objectPaths[i]) || !ExpandInto(*this, arguments, m_record.m_objectIds[i]) ||
            !ExpandInto(*this, workDir, m_record.m_objectWorkDirs[i])) {
            AddFailure(title);
            continue;
        }
        char programs[kPlatPathSize], made[kPlatPathSize];
        int noted = 1;
        if (m_scope.GetProgramsFolder(programs, sizeof programs)) {
            if (IsFolderClass(cls))
                VekFormat(made, sizeof made, "%s\\%s\\", programs, title);
            else
                VekFormat(made, sizeof made, "%s\\%s\\%s.lnk", programs, location, title);
            NoteNewDirectories(made);
            noted = IsFolderClass(cls) || (MoveAside(made) && m_rollback.Note(CRollback::kMadeFile, made));
        }
        if (!noted) {
            AddFailure(title);
            continue;
        }
        const int madeObject = CreateProgramObject(m_scope, cls, title, path, arguments, workDir, location);
        if (IsFolderClass(cls))
            AddLine(LogLine::CreateFolder, title);
        else
            AddLine(LogLine::CreateObject, location, title);
        if (!madeObject)
            AddFailure(title);
    }
}

int CInstallEngine::FindEarlierInstallation()
{
    char key[kRowBufferSize];
    if (!m_scope.FormatProductKey(m_record.m_product, key, sizeof key))
        return 0;
    char command[kLogLineSize];
    if (PlatQueryStringValue(m_scope.Root(), key, "DisplayVersion", command, sizeof command))
        m_earlierVersion = command;
    if (!PlatQueryStringValue(m_scope.Root(), key, m_scope.UninstallCommandValue(0), command, sizeof command))
        return 0;
    char directory[kRowBufferSize];
    const char* log = m_scope.ParseUninstallCommand(command, 0, directory, sizeof directory);
    CStringArray lines;
    LogCheck check;
    if (!log || !ReadCheckedLog(log, lines, &check))
        return 0;
    // Lines someone added or changed would be carried into the new log and
    // sealed with it.
    if (check == LogCheck::Changed || check == LogCheck::Unverifiable) {
        m_refusedLog = log;
        return 0;
    }

    m_earlierDir = directory;
    m_destDir = directory;
    m_earlierLog = lines;
    // Hashes the log's seal does not vouch for are none: the files they
    // name count as changed by the user.
    if (m_configHashes.GetCount() == 0)
        m_configHashes.Read(log, m_scope.Root(), check == LogCheck::Matches ? key : nullptr);
    // The backups its Rename lines name hold the user's files.
    char earlierPath[kLogLineSize], backupPath[kLogLineSize];
    for (int i = 0; i < m_earlierLog.GetSize(); ++i) {
        const char* line = m_earlierLog[i];
        if (ClassifyLogLine(line) != LogLine::Rename ||
            !SplitRenameLine(line, earlierPath, backupPath, kLogLineSize))
            continue;
        PrepareToAdd(m_earlierBackups);
        m_earlierBackups.Add(backupPath);
        PrepareToAdd(m_earlierRenames);
        m_earlierRenames.Add(line);
    }
    return 1;
}

int CInstallEngine::IsDowngrade() const
{
    return !m_earlierVersion.IsEmpty() && !m_record.m_version.IsEmpty() &&
           CompareVersions(m_record.m_version, m_earlierVersion) < 0;
}

void CInstallEngine::MergeEarlierLog()
{
    if (m_earlierLog.GetSize() == 0)
        return;
    // A file this run counts as shared that the earlier one owned is counted
    // now: the earlier CopyFile line would delete it whatever its count.
    for (int i = 0; i < m_journal.GetCount(); ++i) {
        const int earlier = m_journal.GetKind(i) == LogLine::SharedFile ? FindEarlierCopyLine(m_journal.GetOperand(i)) : -1;
        if (earlier >= 0)
            m_earlierLog.SetElementAt(earlier, "");
    }
    MergeLogLines(m_journal, m_earlierLog);
}

void CInstallEngine::KeepRefusedLog()
{
    char path[kRowBufferSize];
    if (m_refusedLog.IsEmpty() || !m_scope.FormatLogPath(m_destDir, path, sizeof path) || !IsSameName(path, m_refusedLog))
        return;
    // The new log takes its name; an administrator may still want to see it.
    // A move of the commit like any other: a rollback gives it its name back
    // (and an earlier install-changed.log, set aside, its own).
    if (!FormatRow(path, "%s\\install-changed.log", m_destDir) || !MoveAside(path))
        return;
    if (!m_rollback.Note(CRollback::kBackup, m_refusedLog, path) || !m_rollback.Flush()) {
        Fail(RunFailure::Journal);
        return;
    }
    PlatMoveFile(m_refusedLog, path);
}

void CInstallEngine::RetireEarlierLog()
{
    if (m_earlierDir.IsEmpty() || SameDirectoryText(m_earlierDir, m_destDir))
        return;
    // Its lines are in the new log now; the list of what that earlier run
    // could not install goes with it, so that its directory can go too.
    char path[kRowBufferSize];
    if (m_scope.FormatLogPath(m_earlierDir, path, sizeof path))
        MoveAside(path);
    if (FormatRow(path, "%s\\%s", m_earlierDir, kFailuresFileName))
        MoveAside(path);
    if (FormatRow(path, "%s\\%s", m_earlierDir, kConfigHashFileName))
        MoveAside(path);
    // Two texts for one directory (a short name, say) would have deleted the
    // log just written: it is written again.
    if (m_scope.FormatLogPath(m_destDir, path, sizeof path) && !PlatFileExists(path))
        WriteLog();
}

int CInstallEngine::WriteLog()
{
    char log[kRowBufferSize] = "";
    m_scope.FormatLogPath(m_destDir, log, sizeof log);
    // A run that made no destination (no file went there) has no place for
    // a log: that is reported, and the rest stands.
    if (!PlatIsDirectory(m_destDir)) {
        AddFailure(log, InstallFailure::LogNotWritten);
        return 0;
    }
    return log[0] != 0 ? PlaceFile(log, nullptr) : Fail(RunFailure::Log);
}

int CInstallEngine::PlaceFile(const char* path, const CString* text)
{
    // Never written in place: a new file, on the disk before it takes the
    // name, so a full disk or a held file leaves the earlier one whole.
    char temp[kPlatPathSize];
    if (!MakeTempBeside(path, temp))
        return Fail(RunFailure::Log);
    if (!m_rollback.Note(CRollback::kTemp, temp))
        return Fail(RunFailure::Journal);
    int written;
    if (text) {
        FILE* file = PlatOpenFile(temp, "wb");
        const size_t size = static_cast<size_t>(text->GetLength());
        written = file && fwrite(static_cast<const char*>(*text), 1, size, file) == size && PlatFlushFile(file);
        if (file && fclose(file) != 0)
            written = 0;
    } else {
        written = m_journal.WriteLogFile(temp);
    }
    // The earlier file goes aside before the new one is noted as moved in:
    // undone newest first, the new one goes back before the earlier returns.
    written = written && MoveAside(path);
    if (written && (!m_rollback.Note(CRollback::kPlaced, temp, path) || !m_rollback.Flush()))
        return Fail(RunFailure::Journal);
    if (!written || !PlatMoveFile(temp, path)) {
        AddFailure(path, InstallFailure::LogNotWritten);
        return Fail(RunFailure::Log);
    }
    CDiagnosticLog::Write(text ? "configuration hashes written: %s" : "install log written: %s", path);
    return 1;
}

void CInstallEngine::ProtectAndRegisterLog()
{
    char log[kRowBufferSize];
    if (!m_scope.FormatLogPath(m_destDir, log, sizeof log))
        return;
    const int written = PlatFileExists(log);
    // Only an uninstaller with administrator rights needs a log no user can
    // change; a user's own installation is removed with the user's rights.
    if (written && m_scope.IsMachineWide() && !PlatProtectFile(log))
        AddFailure(log, InstallFailure::Unprotected);
    if (m_record.m_installUninstaller != 1)
        return;
    char key[kRowBufferSize];
    if (!m_scope.FormatProductKey(m_record.m_product, key, sizeof key))
        return;
    // A check value left by an earlier installation would refuse the log
    // that is there now; without a log there is nothing to check. A key that
    // could not be made is reported already.
    PlatKey productKey = PlatOpenKey(m_scope.Root(), key);
    if (!productKey)
        return;
    // The seal is made of the lines as they were written, not of the file
    // read back: whoever can write the destination cannot have their own
    // bytes sealed between the last write and the protection. A log whose
    // hash cannot be made gets a check value that matches no log: the
    // uninstaller refuses it rather than trust it unchecked.
    char check[kLogCheckSize];
    const int hashed = written && m_journal.HashLog(check);
    const int stored = written && PlatSetStringValue(productKey, kLogCheckValueName, hashed ? check : kNoLogCheck);
    if (!stored)
        PlatDeleteValue(productKey, kLogCheckValueName);
    PlatCloseKey(productKey);
    if (written && !stored) {
        AddFailure(key);
        Fail(RunFailure::Key);
        return;
    }
    if (written && !(hashed && stored)) {
        AddFailure(log, hashed ? InstallFailure::CheckNotStored : InstallFailure::CheckNotMade);
        return;
    }
    // A file that differs from what was written (changed in the meantime, or
    // held open by another process) will be refused by the uninstaller.
    char found[kLogCheckSize];
    if (written && (!HashLogFile(log, found) || strcmp(found, check) != 0))
        AddFailure(log, InstallFailure::NotAsWritten);
}

void CInstallEngine::WriteConfigHashes()
{
    char log[kRowBufferSize], path[kRowBufferSize + 16], key[kRowBufferSize];
    if (!m_scope.FormatLogPath(m_destDir, log, sizeof log) || !FormatConfigHashPath(log, path, sizeof path))
        return;
    const int registered = m_record.m_installUninstaller == 1 && m_scope.FormatProductKey(m_record.m_product, key, sizeof key);
    // Without such files the destination holds what it always did; a hash
    // file left there goes, and so does its check value.
    if (m_configHashes.GetCount() == 0) {
        MoveAside(path);
        PlatKey productKey = registered ? PlatOpenKey(m_scope.Root(), key) : 0;
        if (productKey)
            PlatDeleteValue(productKey, kConfigHashValueName);
        PlatCloseKey(productKey);
        return;
    }
    // Sealed as the log is: its check value is made of the bytes written,
    // not of the file read back.
    CString text;
    m_configHashes.Render(text);
    char check[kLogCheckSize];
    if (!HashLogBytes(static_cast<const char*>(text), static_cast<size_t>(text.GetLength()), check) ||
        !PlaceFile(path, &text)) {
        Fail(RunFailure::Log);
        return;
    }
    if (!PlatProtectFile(path))
        AddFailure(path, InstallFailure::Unprotected);
    // The uninstaller would refuse the log without it: the run cannot stand.
    if (registered && !PlatWriteStringValue(m_scope.Root(), key, kConfigHashValueName, check, 0)) {
        AddFailure(key);
        Fail(RunFailure::Key);
    }
}
