// The installation engine: what the installation does with a loaded project
// record (file bodies, the uninstaller and its registry entry, the program
// objects) in the install scope it is given, the destination it installs
// into and the install-log lines collected meanwhile. The record is only
// read; its package stream is read forward from the first file body. The
// installation session (engine/InstallSession.h) holds record and engine.
#pragma once

#include <stdint.h>

#include "engine/ConfigHashes.h"
#include "engine/FilesInUse.h"
#include "engine/InstallJournal.h"
#include "engine/InstallLog.h"
#include "engine/InstallScope.h"
#include "engine/Rollback.h"
#include "framework/PtrArray.h"
#include "framework/String.h"
#include "framework/StringArray.h"
#include "package/ProjectRecord.h"
#include "package/TextIndex.h"

class CInstallProgress;
class CSolidReader;

// Why a run was rolled back (or refused before it wrote anything).
enum class RunFailure : int
{
    None,
    NoSpace,        // the volume has not the room the files need: nothing written
    Journal,        // the rollback journal could not be written
    DiskFull,       // a file could not be written whole
    Log,            // the install log could not be written or put in place
    Key,            // the uninstall key could not be written
    InUse,          // files another process holds were not let go: nothing changed
    Package,        // the solid file bodies could not be inflated (damaged, or no memory)
    Cancelled       // the user cancelled while the files were staged
};

class CInstallEngine
{
    // First in the object: they are read everywhere, and short offsets keep
    // those reads small.
    const CProjectRecord& m_record;
    CInstallScope m_scope;
    // The record's package, read forward from its first file body on: the
    // record itself is only read.
    CPackageStream& m_stream;

public:
    // record stays the caller's and must outlive the engine.
    explicit CInstallEngine(CProjectRecord& record, const CInstallScope& scope = CInstallScope::Machine());
    ~CInstallEngine();
    // Before Recover and OfferDestination: the scope the installation goes
    // into (CInstallSession::Prepare).
    void SetScope(const CInstallScope& scope);
    const CInstallScope& Scope() const { return m_scope; }

// The destination
    // Once the record is loaded: its destination is the one offered, or the
    // directory of an earlier installation of the product when there is one
    // (FindEarlierInstallation, whose result this returns).
    int OfferDestination();
    // Expands the record's macros in text (size bytes) in place, %MAINDIR%
    // as m_destDir; 1 when it fit, else 0 and the text is unchanged.
    int ReplaceMacro(char* text, int size = kRowBufferSize) const { return m_record.ReplaceMacro(text, size, m_destDir); }

// Operations
    // Reads the next compressed body and applies it, under the row's overwrite
    // mode, to the target of an expanded file row (kind, mode, path). The body
    // is always consumed to its end. Returns 1 when the target was written or
    // the mode skipped it; 0 when the row was refused or the file could not be
    // written (a partly written file is removed, a file the backup mode had
    // renamed gets its name back), and the target is recorded as a failure.
    // A file that was there before is replaced only by a whole one and is
    // never logged for deletion by a row that failed. The backup mode refuses
    // a row whose backup name is the target itself or a backup this engine
    // has already made, or whose file cannot be renamed, leaving the existing
    // file as it is.
    int CopyCompressedFile(char* row);
    // Reads the next stored body into the file path. No log line, no file
    // time. Returns 1 when the whole file was written, else 0 (recorded; a
    // partly written file is removed). In a scope of the machine, a file
    // there whose version resource (engine/FileVersion.h) is newer than the
    // body's stays, and that is 1 as well.
    int CopyFileA(char* path);
    // The whole installation into destination (cut to 255 characters; null
    // keeps m_destDir): file rows, uninstaller and its registry entry, program
    // objects and the install log, protected and sealed (engine/LogSeal.h).
    // progress may be null; pauseMs is the pause
    // after each file row and at the end (none when 0).
    // Nothing is changed on the disk or in the registry until every file is
    // staged; a run that cannot finish is rolled back whole (m_runFailure
    // says why) and returns 0; else 1.
    int RunInstallation(const char* destination, CInstallProgress* progress, int pauseMs);
    // Before anything else: a journal an interrupted run of this product
    // left is rolled back (or finished, when that run had committed). 1 when
    // there was one and it was rolled back, 2 when it was finished.
    int Recover();
    RunFailure m_runFailure;
    uint64_t m_spaceNeeded;     // what the space check asked the volume for
    // Files the commit replaces that another process holds: before the
    // commit m_inUseQuestion (the wizard's window) decides; without one the
    // holders are closed only when m_closeApplications (/CLOSEAPPLICATIONS),
    // else the run rolls back (RunFailure::InUse).
    CInUseQuestion* m_inUseQuestion;
    int m_closeApplications;
    // After a run that succeeded: files still held were replaced and are
    // deleted at the next restart of the system, which finishes the run.
    int m_restartNeeded;

// An earlier installation of this product
    // Before the run: the product's Uninstall key names, in its
    // UninstallString, the install log of an earlier installation. When that
    // log can be read, its lines are kept for the run and its directory
    // becomes m_destDir, the destination the pages and /S offer. Returns 1
    // then; 0 (a fresh installation, nothing changed) without a readable log.
    // The log is trusted only as the uninstaller trusts it (ReadCheckedLog):
    // one that its check value refuses is neither merged nor deleted, its
    // path goes into m_refusedLog and the installation is a fresh one; the
    // run keeps it as install-changed.log when the new log takes its place.
    int FindEarlierInstallation();

    const CProjectRecord& Record() const { return m_record; }

    // The destination: the one offered until the run, then the one it
    // installs into. The record's own stays as it was loaded.
    CString m_destDir;

    // The log's entries in the order of the actions (the file holds them
    // reversed), and what could not be written or was refused.
    CInstallJournal m_journal;
    uint64_t m_installedBytes;  // bytes this run wrote to files no earlier log names
    CString m_earlierDir;       // the earlier installation's directory; empty: none
    CStringArray m_earlierLog;  // its log's lines, in file order
    CString m_refusedLog;       // an earlier log its check value refuses; empty: none
    // The DisplayVersion of the product's Uninstall key, read with the
    // earlier installation (also when its log is not used); empty: none.
    CString m_earlierVersion;
    // 1 when the record's version comes before m_earlierVersion
    // (engine/VersionOrder.h): installing it would be a downgrade. Without
    // either version there is none.
    int IsDowngrade() const;
    // Per row of the record's m_files, from the package's extension record
    // (LoadRowFlags, at the start of the run): '1' for a
    // file several products may install (a runtime library, common data),
    // counted instead of owned. Rows past its end are not shared.
    CString m_sharedRows;
    int m_rowShared;            // the row CopyCompressedFile takes is shared
    // The same rows' kRowFlag... bits, each as '0' plus the bits; and those
    // of the row CopyCompressedFile takes.
    CString m_rowFlags;
    int m_rowFlagsNow;
    // What the earlier installation wrote to files a user may change
    // afterwards (engine/ConfigHashes.h), each entry replaced once this run
    // writes its file: the earlier files the merged log still names keep
    // theirs.
    CConfigHashes m_configHashes;
    // Configuration files the user had changed, kept as they were: pairs of
    // the file and the new version written beside it (NAME.new).
    CStringArray m_keptConfigs;
    // The file bodies of a solid package, from its first file row to the
    // end of the rows (null for zlib bodies).
    CSolidReader* m_solid;

private:
    CInstallEngine(const CInstallEngine&) = delete;
    CInstallEngine& operator=(const CInstallEngine&) = delete;

    // CopyCompressedFile's steps, in their order. FileCopy is one file row on
    // its way to the disk; a step that refuses the row returns 0.
    struct FileCopy;
    enum Overwrite { kWrite, kSkip, kRefuse };
    // Reads the body header and bounds the row, before the disk is touched.
    int ReadFileRow(char* row, FileCopy& copy);
    // Looks at an existing target: what the row's overwrite mode makes of it.
    Overwrite DecideOverwrite(FileCopy& copy);
    // Gives the existing target its backup name and adds the Rename line.
    int MakeBackup(FileCopy& copy);
    // A configuration file's row: written when absent or unchanged, else
    // redirected to NAME.new.
    Overwrite DecideConfig(FileCopy& copy);
    // After a row is written: the hash of what it wrote, when its file is
    // one the user may change.
    void NoteWrittenHash(const FileCopy& copy);
    // The hash file beside the log, and its check value in the uninstall key.
    void WriteConfigHashes();
    // A file written beside its target waits for the commit; CommitStaged
    // moves every one into place (a target that cannot be moved fails its
    // row alone, as a target that cannot be written does).
    struct StagedFile;
    void Stage(const FileCopy& copy, int firstLine);
    void CommitStaged();
    // Before the commit: every existing file it replaces or deletes is let go
    // by whoever holds it, or the run is cancelled (0).
    int SettleFilesInUse();
    // Notes the directories a file path needs that are not there yet.
    void NoteNewDirectories(const char* path);
    // Notes and moves an existing file aside, to be deleted on commit; 1
    // when there is none or it moved.
    int MoveAside(const char* path);
    // A name no file has beside path, into name (kPlatPathSize bytes).
    int FreeNameBeside(const char* path, char* name);
    int Fail(RunFailure why);
    int JournalPath(char* path);
    int EnoughSpace();
    // Makes the target's directories and writes the body there (directly, or
    // beside an existing file that it replaces once whole); 1 when whole.
    int WriteTarget(FileCopy& copy);
    // An earlier installation's entry of the other shape in the target's way:
    // a file of its own where the target needs a directory (copy.blocker
    // becomes that file), or its directory that holds nothing but its own
    // files where the target is a file. The commit removes it (engine/
    // Rollback.h keeps it until then). kShapeNone for anything else, the
    // user's file or a directory holding one included.
    enum Shape { kShapeNone, kShapeFileToDir, kShapeDirToFile };
    Shape FindShapeChange(FileCopy& copy);
    // 1 when every entry of directory is a file the earlier log's CopyFile
    // lines name.
    int HoldsOnlyEarlierFiles(const char* directory);
    // The commit's notes for a staged row whose target needs the other shape;
    // 0 when the entry in the way cannot be moved aside (the row fails).
    int NoteShapeChange(int index);
    // Withdraws the earlier log's CopyFile line of path (below: the lines of
    // the files in directory path) once the commit has moved it aside.
    void ForgetEarlierEntry(const char* path, int below);
    // Notes the file a target's bytes go to (the target, or a new file beside
    // it when copy.staged) and returns its path; null when none could be had.
    const char* OpenTarget(FileCopy& copy);
    // The row's failure, its backup given back or remembered, its CopyFile line.
    int RecordFileRow(const FileCopy& copy, int failed);
    // A row that writes no CopyFile line of its own (an update mode skipped or
    // replaced the file) keeps an earlier installation's CopyFile line for
    // its target in its place: that file is the product's.
    void KeepEarlierCopyLine(const char* target);
    // The earlier log's CopyFile line for target, -1 when it has none.
    int FindEarlierCopyLine(const char* target);
    // m_sharedRows from the package's extension record, when it has row flags.
    void LoadRowFlags();
    // The earlier log's line of that kind for target, -1 when it has none.
    int FindEarlierLine(LogLine kind, const char* target);
    // A shared row, copied or skipped: counted in the system's shared-file
    // counts once for this product (an earlier installation of it counted
    // it already) and logged as SharedFile.
    void RecordSharedFile(const char* target, int existed);
    // One use more of target in the shared-file counts, noted for a rollback.
    void CountSharedUse(const char* target, int existed);
    // Moves past a body that is not written and records what failed; returns 0.
    int FailBody(long end, const char* what);
    // Moves past the rest of a file row's body: to end, or in a solid package
    // through the rest of the row's bytes.
    void PassFileBody(long end);
    // Moves past the body of a file row that is not installed at all.
    void SkipFileBody();
    // The solid bodies end with the last file row (their reader is let go).
    void EndSolidBodies();

    // RunInstallation's steps, in their order.
    void ReserveLogLines();
    // The destination the user confirmed, held to a row's length.
    void SetDestination(const char* destination);
    void InstallFileRows(CInstallProgress& window, int pauseMs);
    void CopyUninstaller();
    // The uninstall key and its values.
    void RegisterUninstaller();
    // DisplayIcon's path into a row buffer; 0 when it does not fit.
    int FindDisplayIcon(char* icon);
    void CreateProgramObjects(CInstallProgress& window);
    // The union with the earlier log: this run's lines as they are, then the
    // earlier lines it did not write again; a directory that holds one of
    // those moves below it, so one removal undoes both installations.
    void MergeEarlierLog();
    int WriteLog();
    // Puts a new file at path, through a file beside it: text, or the log's
    // lines when text is null. 1 when it is there; else the run fails.
    int PlaceFile(const char* path, const CString* text);
    // The earlier log once the new one is written elsewhere.
    void RetireEarlierLog();
    // A refused earlier log where the new one goes: kept under another name.
    void KeepRefusedLog();
    // After the log's last write: its access rights, and its check value in
    // the uninstall key (an earlier one is removed when there is no log).
    void ProtectAndRegisterLog();

    void AddLine(LogLine kind, const char* a, const char* b = 0);
    void AddFailure(const char* path, InstallFailure kind = InstallFailure::NotInstalled);

    // The backup path of every Rename entry of m_journal (a line withdrawn
    // within its own row never gets here), found by name, ASCII case ignored
    // as the file system compares names.
    CStringArray m_backups;
    CTextIndex m_backupIndex;
    // The backup path of every Rename line of the earlier log, and that line:
    // such a backup holds the user's file from before the first installation.
    CStringArray m_earlierBackups;
    CStringArray m_earlierRenames;
    CTextIndex m_earlierBackupIndex;
    // The earlier backups a row of this run has taken over.
    CStringArray m_claimedBackups;
    CTextIndex m_claimedIndex;
    CTextIndex m_earlierLogIndex;   // of m_earlierLog

    CRollback m_rollback;
    CFilesInUse m_inUse;
    CPtrArray m_staged;             // StagedFile*, owned, in the order of the rows
};
