// The platform calls of the package reader, the installation engine, the
// install log and the programs, one thin wrapper each; every file they open
// goes through PlatOpenFile. platform/win32/ makes the real Win32 calls;
// platform/fake/ is the host tree's fake of the system: the same operations on
// the local file system, registry and shell links kept in memory, and faults
// injected on request (see FakePlatform.h), so that record loading, the body
// walk, extraction and the log can be tested and fuzzed natively. Results are
// the platform's: nonzero on success.
#pragma once

#include <stdio.h>
#include <stdint.h>

#include "framework/Limits.h"

// Directories and files
int PlatCreateDirectory(const char* path);            // CreateDirectoryA(path, default security)
int PlatRemoveDirectory(const char* path);            // RemoveDirectoryA
int PlatDeleteFile(const char* path);                 // DeleteFileA
int PlatMoveFile(const char* from, const char* to);   // MoveFileA
// fopen; the host turns '\' into '/' first.
FILE* PlatOpenFile(const char* path, const char* mode);
// 1 when path names an existing directory (GetFileAttributesA).
int PlatIsDirectory(const char* path);
// 1 when path names something that is not a directory (GetFileAttributesA):
// also a file that another process holds open without sharing.
int PlatFileExists(const char* path);
// The index-th entry of directory ("." and ".." left out) into name (size
// bytes); 0 when there is none, or it does not fit (FindFirstFileA,
// FindNextFileA).
int PlatDirectoryEntry(const char* directory, int index, char* name, int size);
// Makes a new empty file of a name no file has yet in directory (which may end
// in a separator) and puts its path into path (kPlatPathSize bytes)
// (GetTempFileNameA, prefix "zap").
const int kPlatPathSize = kSystemPathSize;
int PlatMakeTempFile(const char* directory, char* path);
// Gives from the name to, replacing a file there (MoveFileExA with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); never replaces a
// directory.
int PlatReplaceFile(const char* from, const char* to);
// 1 when path stays what it names: no directory on its way and not the path
// itself is a link, junction or mount point (a reparse point), and, opened
// without following links, the system resolves it to the same path (below
// its drive's own root, ASCII case ignored, after GetFullPathNameA and
// GetLongPathNameA). A path that does not exist resolves to itself when the
// directories on its way do. 0 also for a path too long to tell.
// (CreateFileA with FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
// GetFinalPathNameByHandleA where the system has it, GetFileAttributesA of
// every component.)
int PlatResolvesToItself(const char* path);
// How another process holds an existing file, asked without changing it:
// opened for deletion (CreateFileA with DELETE access and every sharing
// mode) it is held when that fails for sharing; opened so, but not for
// writing, it is held and may still be renamed (a running program's image,
// or a handle that shares deletion only). A file that cannot be opened for
// another reason, or is not there, counts as free: the commit finds out.
enum PlatFileUse
{
    kFileFree = 0,
    kFileHeld = 1,
    kFileHeldRenamable = 2
};
int PlatFileInUse(const char* path);
// Schedules the deletion of a file, or of a directory then empty, at the
// next restart of the system (MoveFileExA(path, NULL,
// MOVEFILE_DELAY_UNTIL_REBOOT); administrators only).
int PlatDeleteAtRestart(const char* path);
// Withdraws a deletion of path that waits for the next restart (an entry of
// the system's PendingFileRenameOperations with no new name); renames stay.
// 1 when there was one.
int PlatKeepAtRestart(const char* path);
// The system's Restart Manager (rstrtmgr.dll, looked up at run time; a
// system without it answers -1). PlatListHolders names the applications
// that hold any of the count files, one per line (CR LF behind each), in
// names (size bytes, whole lines only), and returns how many there are;
// *closable is 1 when every one of them can be asked to close (none is
// critical, none needs a restart of the system). PlatCloseHolders asks
// them to close (RmShutdown, graceful: nothing is killed) and returns 1
// when every one did; its session stays for PlatRestartHolders, which
// starts again those that registered for it (RmRestart) and ends it.
int PlatListHolders(const char* const* paths, int count, char* names, int size, int* closable);
int PlatCloseHolders(const char* const* paths, int count);
void PlatRestartHolders();
// Writes the stream's buffer and then the file's to the disk (fflush,
// FlushFileBuffers).
int PlatFlushFile(FILE* stream);
// Bytes the caller may still write on the volume that holds path
// (GetDiskFreeSpaceExA); 0 when it cannot be told.
int PlatGetFreeSpace(const char* path, uint64_t* bytes);
// Last-write time of an open stream as a local MS-DOS date and time.
int PlatGetFileDosTime(FILE* stream, uint16_t* date, uint16_t* time);
// Sets last-write and last-access time of an open stream (flushes it first).
int PlatSetFileDosTime(FILE* stream, uint16_t date, uint16_t time);

// System directories (ANSI), into caller buffers of `size` bytes.
int PlatGetWindowsDirectory(char* buffer, int size);
int PlatGetSystemDirectory(char* buffer, int size);
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion "ProgramFilesDir".
int PlatGetProgramFilesDir(char* buffer, int size);
// HKCU\...\Explorer\Shell Folders "Programs"; 0 when missing or it does not fit.
int PlatGetProgramsFolder(char* buffer, int size);
// Every user's Programs folder (SHGetFolderPathA, CSIDL_COMMON_PROGRAMS).
int PlatGetCommonProgramsFolder(char* buffer, int size);
// The user's own program-files directory, %LOCALAPPDATA%\Programs
// (SHGetKnownFolderPath of FOLDERID_UserProgramFiles where the system has
// it, else SHGetFolderPathA of CSIDL_LOCAL_APPDATA and "\Programs").
int PlatGetUserProgramFilesDir(char* buffer, int size);

// Elevation
// 1 when the process runs with administrator rights (its token is elevated),
// and also where the system knows no elevation, and in a program that
// PlatRunElevated started (it may not ask again).
int PlatIsElevated();
// Starts this program again with administrator rights (ShellExecuteExA,
// verb "runas") on parameters, waits for it and puts its exit code into
// *exitCode. 0 when it did not start: the prompt was refused or failed.
int PlatRunElevated(const char* parameters, uint32_t* exitCode);

// Registry. Keys are named below one of two roots.
enum class PlatRoot
{
    Machine,    // HKEY_LOCAL_MACHINE
    User        // HKEY_CURRENT_USER
};
typedef void* PlatKey;
PlatKey PlatCreateKey(PlatRoot root, const char* subkey);   // RegCreateKeyA; null on failure
PlatKey PlatOpenKey(PlatRoot root, const char* subkey);     // RegOpenKeyExA to set values; null when missing
int PlatSetStringValue(PlatKey key, const char* name, const char* value);  // REG_SZ, NUL stored
int PlatSetDwordValue(PlatKey key, const char* name, uint32_t value);      // REG_DWORD
void PlatCloseKey(PlatKey key);
// Sets a REG_SZ value of an existing key (RegOpenKeyExA, RegSetValueExA) and,
// when flush is nonzero, asks for the key's changes on disk before it
// returns (RegFlushKey, whose result is not looked at); 0 when the key is
// missing or the value cannot be set.
int PlatWriteStringValue(PlatRoot root, const char* subkey, const char* name, const char* value, int flush);
int PlatDeleteKey(PlatRoot root, const char* subkey);       // RegDeleteKeyA
int PlatDeleteValue(PlatKey key, const char* name);         // RegDeleteValueA
// The index-th subkey name of subkey (RegEnumKeyExA) into name (size bytes;
// key names have at most 255 characters); 0 when there is none (or the key
// cannot be opened).
int PlatEnumSubkey(PlatRoot root, const char* subkey, int index, char* name, int size);
// A REG_SZ value of subkey into buffer (size bytes); 0 when the key or value
// is missing, is not a text, or does not fit with its zero byte.
int PlatQueryStringValue(PlatRoot root, const char* subkey, const char* name, char* buffer, int size);
// A REG_DWORD value of subkey into *value; 0 when the key or value is missing
// or the value is of another type.
int PlatQueryDwordValue(PlatRoot root, const char* subkey, const char* name, uint32_t* value);

// What the install log's integrity rests on.
// Gives the file a protected DACL (nothing inherited from its directory):
// Administrators and SYSTEM full control, Users read and execute; and makes
// the Administrators group its owner, so that whoever made the file before
// cannot give themselves write access again (SetNamedSecurityInfoA).
int PlatProtectFile(const char* path);
// Opens path for reading in binary so that no other handle may write to it
// while it is open (_fsopen with _SH_DENYWR); null also when another handle
// already may.
FILE* PlatOpenFileDenyWrite(const char* path);
// SHA-256 of the stream's bytes from its position to its end, through the
// system's CryptoAPI (PROV_RSA_AES, CALG_SHA_256).
const int kPlatSha256Size = 32;
int PlatHashStream(FILE* stream, unsigned char* digest);
// The same for size bytes in memory.
int PlatHashBytes(const void* bytes, size_t size, unsigned char* digest);
// What a line feed written to a stream opened in text mode ("wt") becomes in
// the file: CR LF on Windows, LF on the host.
extern const char kPlatTextLineEnd[];

// Shell link saved to linkPath; iconPath null means no icon location is set.
int PlatCreateShellLink(const char* target, const char* arguments, const char* description,
                        const char* workDir, const char* iconPath, const char* linkPath);

void PlatSleep(int milliseconds);
// 1 when the process's ANSI code page is UTF-8 (GetACP() == CP_UTF8, the
// manifest's activeCodePage honoured): every A call then takes UTF-8. An
// older Windows keeps the system's code page.
int PlatRunsUtf8();
// Converts a UTF-8 text into the ANSI code page, into out (size bytes).
// Returns the length, or -1 when it does not fit or a character has no form
// there (no best fit is taken: "?" would name another file).
int PlatUtf8ToAnsi(const char* in, char* out, int size);
// Writes text to the standard error handle, when the program has one.
void PlatWriteStandardError(const char* text);

// Every change of a file or a key goes through PlatChange first. With the
// environment variable ONDRIX_STOP_AT=k the process ends at the k-th change,
// as a kill would end it (TerminateProcess, exit code kPlatStopCode): how the
// tests stop a run anywhere. Without it nothing happens.
const unsigned kPlatStopCode = 99;
void PlatChange();
// The system's text for the calling thread's last error, without its line
// end, into buffer (size bytes): "error <number>" when the system has none
// (GetLastError, FormatMessageA). 0, and an empty text, when there is no
// error to tell.
int PlatLastErrorText(char* buffer, int size);

// Today's local date (GetLocalTime).
void PlatGetLocalDate(int* year, int* month, int* day);
