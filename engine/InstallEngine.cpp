// The installation: file extraction, the uninstaller and its registry entry,
// program objects and the install log.
#include "engine/InstallEngine.h"

#include <stdio.h>
#include <string.h>

#include "engine/BodyInflater.h"
#include "engine/BuildPath.h"
#include "engine/InstallProgress.h"
#include "engine/LogSeal.h"
#include "engine/LogUnion.h"
#include "engine/ProgramObject.h"
#include "framework/Ascii.h"
#include "framework/Format.h"
#include "framework/Limits.h"
#include "package/FileRow.h"
#include "package/Macro.h"
#include "package/PackageLayout.h"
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

// Opens the file a target's bytes are written to: the target itself, or, with
// viaTemp, a new file beside it (temp, kPlatPathSize bytes) that takes the
// target's name once it is whole. *written receives the path opened (null
// when no temp name could be had). Null when nothing could be opened; a temp
// file made for it is removed again.
FILE* OpenForWriting(const char* target, int viaTemp, char* temp, const char** written)
{
    *written = target;
    if (viaTemp)
        *written = MakeTempBeside(target, temp) ? temp : 0;
    FILE* file = *written ? PlatOpenFile(*written, "wb") : 0;
    if (file)
        setvbuf(file, nullptr, _IOFBF, kStreamBufferSize);
    else if (viaTemp && *written)
        PlatDeleteFile(temp);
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

// Ends the writing of a target: a whole file gets the entry's stamp and, when
// it was written beside the target (temp not null), the target's name; a file
// that is not whole is removed. Returns 1 when the target is whole; *size
// then holds its length.
int FinishFile(FILE* file, int whole, uint16_t date, uint16_t time, const char* temp, const char* target,
               const char* written, long* size)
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
    if (!failed && temp && !PlatReplaceFile(temp, target))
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

CInstallEngine::CInstallEngine(CProjectRecord& record, const CInstallScope& scope)
    : m_record(record),
      m_scope(scope),
      m_stream(record.m_stream),
      m_installedBytes(0),
      m_backupIndex(m_backups),
      m_earlierBackupIndex(m_earlierBackups),
      m_claimedIndex(m_claimedBackups),
      m_earlierLogIndex(m_earlierLog)
{
}

CInstallEngine::~CInstallEngine()
{
}

int CInstallEngine::OfferDestination()
{
    m_destDir = m_record.m_destDir;
    return FindEarlierInstallation();
}

void CInstallEngine::AddLine(LogLine kind, const char* a, const char* b)
{
    m_journal.Add(kind, a, b);
}

void CInstallEngine::AddFailure(const char* path, InstallFailure kind)
{
    m_journal.AddFailure(kind, path);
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
    char backup[kBackupSize];
};

int CInstallEngine::FailBody(long end, const char* what)
{
    m_stream.SeekForward(end);
    AddFailure(what);
    return 0;
}

int CInstallEngine::CopyCompressedFile(char* row)
{
    FileCopy copy;
    if (!ReadFileRow(row, copy))
        return FailBody(copy.end, copy.target);
    const Overwrite overwrite = DecideOverwrite(copy);
    if (overwrite == kRefuse)
        return FailBody(copy.end, copy.target);
    if (overwrite == kSkip) {
        m_stream.SeekForward(copy.end);
        KeepEarlierCopyLine(copy.target);
        return 1;
    }
    const int whole = WriteTarget(copy);
    m_stream.SeekForward(copy.end);
    return RecordFileRow(copy, !whole);
}

int CInstallEngine::ReadFileRow(char* row, FileCopy& copy)
{
    PackageBody body;
    const int whole = m_stream.NextFileBody(&body) > 0;
    copy.end = body.end;
    copy.length = body.length;
    copy.date = body.date;
    copy.time = body.time;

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

int CInstallEngine::MakeBackup(FileCopy& copy)
{
    // A target that is its own backup name (A.BAK) is not installed; the
    // existing file stays as it is.
    MakeBackupName(copy.target, 0, copy.backup);
    if (VekEqualNoCase(copy.backup, copy.target))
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
    if (FindEarlierCopyLine(copy.target) >= 0)
        return 1;
    // A file that keeps its name (held open, say) would be written over
    // without a backup: the row is not installed.
    if (!PlatMoveFile(copy.target, copy.backup))
        return 0;
    copy.renamed = 1;
    AddLine(LogLine::Rename, copy.target, copy.backup);
    copy.renameLine = m_journal.GetCount() - 1;
    return 1;
}

int CInstallEngine::WriteTarget(FileCopy& copy)
{
    BuildPath(copy.target);
    // An existing file is replaced only by a whole one: the body goes to a new
    // file beside it, which takes the target's name once it is complete, so a
    // damaged body or a full disk leaves the earlier file as it was. A target
    // that is not there yet (or that has been given its backup name) is
    // written directly.
    char temp[kPlatPathSize];
    const int viaTemp = copy.existed && !copy.renamed;
    const char* written;
    FILE* file = OpenForWriting(copy.target, viaTemp, temp, &written);
    if (!file)
        return 0;
    const int whole = InflateBody(m_stream.File(), copy.length, file);
    long size;
    if (!FinishFile(file, whole, copy.date, copy.time, viaTemp ? temp : nullptr, copy.target, written, &size))
        return 0;
    m_installedBytes += static_cast<uint64_t>(size);
    return 1;
}

int CInstallEngine::RecordFileRow(const FileCopy& copy, int failed)
{
    if (failed) {
        AddFailure(copy.target);
        // The earlier file gets its name back. Its lines go too: read by the
        // uninstaller, CopyFile would delete that very file.
        if (copy.renamed && PlatMoveFile(copy.backup, copy.target)) {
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
    // A failed row leaves a file that was there before as it was, so its line
    // would only make the uninstaller delete the user's file. A target that
    // was not there keeps its line: deleting nothing does no harm.
    if (!copy.replacing && !(failed && copy.existed))
        AddLine(LogLine::CopyFile, copy.target);
    else if (copy.replacing && !failed)
        KeepEarlierCopyLine(copy.target);
    return failed ? 0 : 1;
}

int CInstallEngine::FindEarlierCopyLine(const char* target)
{
    if (m_earlierLog.GetSize() == 0)
        return -1;
    char line[kLogLineSize];
    if (VekFormat(line, sizeof line, kLogLineFormats[static_cast<int>(LogLine::CopyFile)].format, target) < 0)
        return -1;
    return m_earlierLogIndex.Find(line);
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

    BuildPath(path);
    // The uninstaller of an earlier installation may be there already, named
    // by other products' uninstall entries: it is replaced only by a whole
    // copy, written beside it first.
    char temp[kPlatPathSize];
    const int viaTemp = PlatFileExists(path);
    const char* written;
    FILE* file = OpenForWriting(path, viaTemp, temp, &written);
    if (!file)
        return FailBody(end, path);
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
    if (!failed && viaTemp && !PlatReplaceFile(temp, path))
        failed = 1;
    m_stream.SeekForward(end);
    if (failed) {
        PlatDeleteFile(written);
        AddFailure(path);
        return 0;
    }
    return 1;
}

void CInstallEngine::RunInstallation(const char* destination, CInstallProgress* progress, int pauseMs)
{
    CInstallProgress noWindow;
    CInstallProgress& window = progress ? *progress : noWindow;

    ReserveLogLines();
    if (!m_record.m_runEntryEarly.IsEmpty())
        AddLine(LogLine::Run, m_record.m_runEntryEarly);
    SetDestination(destination);
    InstallFileRows(window, pauseMs);
    if (m_record.m_installUninstaller == 1) {
        CopyUninstaller();
        RegisterUninstaller();
    }
    CreateProgramObjects(window);
    if (!m_record.m_runEntryLate.IsEmpty())
        AddLine(LogLine::Run, m_record.m_runEntryLate);
    AddLine(LogLine::Application, m_record.m_product, m_record.m_version);
    MergeEarlierLog();
    if (WriteLog())
        RetireEarlierLog();
    ProtectAndRegisterLog();
    Pause(pauseMs);
    window.End();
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

    for (int i = 0; i < rows; ++i) {
        window.SetPosition(i, rows + 1);
        window.SetPosition(i + 1, rows + 1);
        char row[kRowBufferSize];
        if (!ExpandInto(*this, row, m_record.m_files[i])) {
            // Not installed; a file row's body must still go by.
            if (m_record.m_files[i].GetAt(0) == kRowKindFile)
                m_stream.SkipBody(kBodyFile);
            AddFailure(RowPath(m_record.m_files[i]));
        } else if (row[0] == kRowKindFile) {
            window.SetText(1, RowPath(row));
            CopyCompressedFile(row);
        } else if (row[0] == kRowKindFolder) {
            AddLine(LogLine::CreateFolder, RowPath(row));
        }
        Pause(pauseMs);
    }
}

void CInstallEngine::CopyUninstaller()
{
    char path[kRowBufferSize];
    if (m_scope.FormatUninstallerPath(m_record.m_windowsDir, path, sizeof path)) {
        CopyFileA(path);
    } else {
        m_stream.SkipBody(kBodyStored);
        AddFailure(m_scope.UninstallerFile());
    }
}

void CInstallEngine::RegisterUninstaller()
{
    PlatCloseKey(PlatCreateKey(m_scope.Root(), m_scope.UninstallKey()));
    char key[kRowBufferSize];
    if (!m_scope.FormatProductKey(m_record.m_product, key, sizeof key)) {
        AddFailure(m_record.m_product);
        return;
    }
    PlatKey productKey = PlatCreateKey(m_scope.Root(), key);
    AddLine(LogLine::CreateKey, key);
    int registered = productKey != 0;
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
    const TextValue texts[] = {
        {"DisplayName", "%s %s", m_record.m_product, m_record.m_version, 0},
        {"UninstallString", m_scope.UninstallCommandFormat(0), m_record.m_windowsDir, m_destDir, 0},
        // The removal with no window, for deployment tools.
        {"QuietUninstallString", m_scope.UninstallCommandFormat(1), m_record.m_windowsDir, m_destDir, 0},
        {"DisplayVersion", "%s", m_record.m_version, "", 1},
        {"Publisher", "%s", m_record.m_company, "", 1},
        {"InstallLocation", "%s", m_destDir, "", 1},
    };
    char value[kRowBufferSize];
    for (const TextValue& text : texts) {
        if (text.fromRecordAlone && text.a[0] == 0)
            continue;
        if (FormatRow(value, text.format, text.a, text.b))
            registered &= PlatSetStringValue(productKey, text.name, value);
        else
            registered = 0;
    }
    if (FindDisplayIcon(value))
        registered &= PlatSetStringValue(productKey, "DisplayIcon", value);
    else
        registered = 0;
    // What this run wrote, in KiB rounded up.
    const uint64_t kib = (m_installedBytes + 1023) >> 10;
    registered &= PlatSetDwordValue(productKey, "EstimatedSize", kib > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                                                  : static_cast<uint32_t>(kib));
    int year, month, day;
    PlatGetLocalDate(&year, &month, &day);
    char date[40];
    VekFormat(date, sizeof date, "%04d%02d%02d", year, month, day);
    registered &= PlatSetStringValue(productKey, "InstallDate", date);
    // The uninstaller only removes: it can neither change nor repair.
    registered &= PlatSetDwordValue(productKey, "NoModify", 1);
    registered &= PlatSetDwordValue(productKey, "NoRepair", 1);
    PlatCloseKey(productKey);
    if (!registered)
        AddFailure(key);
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
    return m_scope.FormatUninstallerName(m_record.m_windowsDir, icon, kRowBufferSize);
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
    for (int i = 0; i < objects; ++i) {
        const char* cls = m_record.m_objectClasses[i];
        const char* title = m_record.m_objectTitles[i];
        const char* location = m_record.m_objectLocations[i];
        char path[kRowBufferSize], arguments[kRowBufferSize], workDir[kRowBufferSize];
        if (!ExpandInto(*this, path, m_record.m_objectPaths[i]) || !ExpandInto(*this, arguments, m_record.m_objectIds[i]) ||
            !ExpandInto(*this, workDir, m_record.m_objectWorkDirs[i])) {
            AddFailure(title);
            continue;
        }
        const int made = CreateProgramObject(m_scope, cls, title, path, arguments, workDir, location);
        if (IsFolderClass(cls))
            AddLine(LogLine::CreateFolder, title);
        else
            AddLine(LogLine::CreateObject, location, title);
        if (!made)
            AddFailure(title);
    }
}

int CInstallEngine::FindEarlierInstallation()
{
    char key[kRowBufferSize];
    if (!m_scope.FormatProductKey(m_record.m_product, key, sizeof key))
        return 0;
    char command[kLogLineSize];
    if (!PlatQueryStringValue(m_scope.Root(), key, "UninstallString", command, sizeof command))
        return 0;
    char directory[kRowBufferSize];
    const char* log = m_scope.ParseUninstallCommand(command, 0, directory, sizeof directory);
    CStringArray lines;
    if (!log || !ReadLogLines(log, lines))
        return 0;

    m_earlierDir = directory;
    m_destDir = directory;
    m_earlierLog = lines;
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

void CInstallEngine::MergeEarlierLog()
{
    if (m_earlierLog.GetSize() > 0)
        MergeLogLines(m_journal, m_earlierLog);
}

void CInstallEngine::RetireEarlierLog()
{
    if (m_earlierDir.IsEmpty() || SameDirectoryText(m_earlierDir, m_destDir))
        return;
    // Its lines are in the new log now; the list of what that earlier run
    // could not install goes with it, so that its directory can go too.
    char path[kRowBufferSize];
    if (m_scope.FormatLogPath(m_earlierDir, path, sizeof path))
        PlatDeleteFile(path);
    if (FormatRow(path, "%s\\%s", m_earlierDir, kFailuresFileName))
        PlatDeleteFile(path);
    // Two texts for one directory (a short name, say) would have deleted the
    // log just written: it is written again.
    if (m_scope.FormatLogPath(m_destDir, path, sizeof path) && !PlatFileExists(path))
        WriteLog();
}

int CInstallEngine::WriteLog()
{
    if (m_journal.WriteLog(m_destDir, m_scope))
        return 1;
    char log[kRowBufferSize] = "";
    m_scope.FormatLogPath(m_destDir, log, sizeof log);
    AddFailure(log, InstallFailure::LogNotWritten);
    return 0;
}

void CInstallEngine::ProtectAndRegisterLog()
{
    char log[kRowBufferSize];
    if (!m_scope.FormatLogPath(m_destDir, log, sizeof log))
        return;
    const int written = PlatFileExists(log);
    if (written && !PlatProtectFile(log))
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
