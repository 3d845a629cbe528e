// The fake platform of the host tree: what it keeps in place of the system
// (the directories it reports, an in-memory registry below each root,
// the shell links it made and the pauses it was asked for) and the faults it
// injects on request (write limits, files held open, keys that cannot be
// made). Host tests and fuzzers set it up and inspect it through this header;
// the installer never sees it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace fake {

struct ShellLink
{
    std::string target;
    std::string arguments;
    std::string description;
    std::string workDir;
    bool hasIcon = false;
    std::string iconPath;
    std::string linkPath;       // as the engine gave it ('\' separators)
};

// Back to the start: Windows directory "C:\WINDOWS", system directory
// "C:\WINDOWS\SYSTEM", program files "C:\Program Files", Programs folder
// "C:\Programs"; empty registry, no links, no pauses, no write limits, no
// files held open.
void Reset();

// A null text makes the call that reports it fail.
void SetWindowsDirectory(const char* path);
void SetSystemDirectory(const char* path);
void SetProgramFilesDir(const char* path);
void SetProgramsFolder(const char* path);
// Reset: "C:\All Users\Programs" and "C:\Users\me\AppData\Local\Programs".
void SetCommonProgramsFolder(const char* path);
void SetUserProgramFilesDir(const char* path);
// Whether the process runs elevated (Reset: it does), and what a run with
// elevation answers: its exit code, or -1 for a refused prompt (Reset).
void SetElevated(bool elevated, int answer = -1);
// The parameters of every PlatRunElevated call, in order.
std::vector<std::string>& ElevatedRuns();

// Key path below a root (as given, exact case) -> value name -> text; one
// map per root, HKEY_LOCAL_MACHINE's by default.
// A REG_DWORD value is kept as the text "dword:" and its decimal number.
using Key = std::map<std::string, std::string>;
std::map<std::string, Key>& Registry(PlatRoot root = PlatRoot::Machine);
// Every PlatCreateKey call (below either root), in order, and the keys not closed yet.
std::vector<std::string>& CreatedKeys();
int OpenKeyCount();
// PlatCreateKey of this key path fails.
void FailKeyCreation(const std::string& subkey);

// Links in the order they were saved. A saved link is also a small real file
// at its (translated) path, so that a missing folder makes the save fail.
std::vector<ShellLink>& ShellLinks();

// The process's ANSI code page (Reset: 1252, a Windows that does not honour
// the manifest's UTF-8; 65001: one that does). Only these two are known.
void SetCodePage(unsigned codePage);

// The date PlatGetLocalDate reports (Reset: 2024-03-05).
void SetLocalDate(int year, int month, int day);

// Milliseconds of every PlatSleep call, in order; nothing really sleeps.
std::vector<int>& Sleeps();

// Streams that PlatOpenFile opens for writing on this path (engine form,
// '\' separators) accept `bytes` bytes and then fail every write. A path
// ending in '\' sets the limit of every file directly in that directory
// (each stream on its own).
void SetWriteLimit(const std::string& path, long bytes);

// The file at path (engine form) is held open by another process without
// sharing: opening it, moving or replacing it (from or to) and deleting it
// fail; its attributes can still be read. Reset lets it go.
void HoldOpen(const std::string& path);
// Held too, but the file may be renamed (a running program's image): only a
// move or replacement from it works, and the hold moves with it.
// PlatFileInUse tells the two apart. Release lets one file go.
void HoldRenamable(const std::string& path);
void Release(const std::string& path);
void ReleaseAll();
// PlatFileInUse answers "free" for the path whatever holds it: a holder that
// comes in the moment between the look and the commit.
void HideFromLook(const std::string& path);

// The Restart Manager the fake answers with (Reset: none, PlatListHolders
// answers -1). With holders set, PlatListHolders lists them and reports
// `closable`; PlatCloseHolders, when closable, lets every held file go
// (the applications ended) and counts a close; PlatRestartHolders after it
// counts a restart.
void SetHolders(const std::vector<std::string>& names, bool closable);
int HolderCloses();
int HolderRestarts();
// The files and directories PlatDeleteAtRestart scheduled, in order;
// Restart() does what the system does at its next start: the holds end,
// every one is deleted (a directory only when empty) and the list is empty.
std::vector<std::string>& PendingDeletions();
void Restart();

// The path (engine form, ASCII case ignored) stands for a link or junction to
// another place: PlatResolvesToItself answers 0 for it and for every path
// below it. A real symbolic link on the way of a path answers 0 as well.
// Reset forgets the marks.
void MarkLink(const std::string& path);

// Every file PlatProtectFile protected, in order (nothing is changed on
// disk); protecting this path fails. FailHashing makes every PlatHashStream
// fail. Reset forgets both.
std::vector<std::string>& ProtectedFiles();
void FailProtection(const std::string& path);
void FailHashing();

// Text that PlatWriteStandardError wrote since Reset.
std::string& StandardError();

// PlatCreateDirectory of this path (engine form, exact text) fails.
void FailDirectoryCreation(const std::string& path);

// Every change the system is asked for (a file opened for writing or made
// with a free name, a move,
// a replacement, a deletion of a file or a directory, a directory made, a
// key made or deleted, a value set or deleted, a link saved, a deletion
// scheduled for the restart) is counted from
// 1 after Reset. FailChanges(first, last) makes changes first to last fail
// (last 0: every change from first on, as after a kill, which does nothing
// of them); FailChanges(0, 0) fails none.
int ChangeCount();
void FailChanges(int first, int last);
// Counts one change; false when it is to fail (for the fake's own files).
bool Change(const char* kind, const std::string& target);
// Every change counted since Reset, also those that failed, as
// "<kind> <target>" (kinds: write, tempfile, delete, move, replace, mkdir,
// rmdir, createkey, setvalue, deletekey, deletevalue, link, restartdelete; a move's target
// is "<from> <to>", a value's "<key>\<name>"). Tests may clear it.
std::vector<std::string>& Changes();
// How many PlatWriteStringValue calls asked for a flush.
int KeyFlushes();
// What PlatGetFreeSpace reports (Reset: 1 TiB); negative makes it fail.
void SetFreeSpace(long long bytes);

// The local form of an engine path: '\' becomes '/'.
std::string LocalPath(const std::string& path);

}  // namespace fake
