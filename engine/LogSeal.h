// The install log's seal. The uninstaller runs with administrator rights and
// does whatever its log says, while the log lies in the destination, which
// users may be able to write. So the installer gives the log access rights
// that let only administrators change it, and stores the SHA-256 of its bytes
// in the product's Uninstall key below HKEY_LOCAL_MACHINE, which users cannot
// change; the uninstaller acts on a log only when it matches a check value of
// the keys that name it (see ReadCheckedLog).
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "engine/InstallScope.h"
#include "framework/String.h"
#include "framework/StringArray.h"

// The check value: REG_SZ, 64 lower-case hex digits.
extern const char kLogCheckValueName[];   // "InstallLogSHA256"
const int kLogCheckSize = 65;             // the digits and the zero byte
// Stored when the log's hash could not be made: no log matches it.
extern const char kNoLogCheck[];          // "none"

// SHA-256 of the stream's bytes from its position to its end, as the check
// value's text (kLogCheckSize bytes). 0 when it could not be computed.
int HashLogStream(FILE* stream, char* check);

// The check value of the file at path, read while no one else may write it.
int HashLogFile(const char* path, char* check);

// The check value of size bytes: the log's as the install journal renders
// them (engine/InstallJournal.h). The seal is made of these rather than of
// the file read back, so that nobody who can write the destination can have
// their own bytes sealed in between.
int HashLogBytes(const void* bytes, size_t size, char* check);

enum class LogCheck : int
{
    Unchecked,      // no Uninstall key names the log, or none holds a check value
    Matches,        // the log is the one an installation sealed
    Changed,        // it is not: nothing may be done with it
    Unverifiable    // the log's hash could not be made, or no check value is a hash
};

// The first key that names a log with a check value, and that value.
struct LogSealKey
{
    CString key;
    CString check;
};

// The check values of the Uninstall keys (CInstallScope) whose
// UninstallString or QuietUninstallString names logPath; first, when given,
// gets the first of those keys and its value.
// The keys below HKEY_LOCAL_MACHINE are looked at first; those below
// HKEY_CURRENT_USER only when none of those names the log.
void FindLogCheckValues(const char* logPath, CStringArray& checks, LogSealKey* first = nullptr);

// The scope of the installation whose Uninstall key names logPath, looked
// for in that order: the machine's (every user's Programs folder when its key
// says so), else the user's; the machine's as the record has it when no key
// names the log.
CInstallScope FindLogScope(const char* logPath);

// Opens the log once, so that no one may write it while it is open, checks
// its bytes against the check values of the keys that name it (it must match
// one of them), and only then reads its lines from that same open file, so
// that the lines are the bytes checked. *check says how the check went; the
// lines are read only for Unchecked and Matches. Returns 0 when the log
// cannot be opened. seal, when given, gets the first key that names the
// log with a check value (whether or not the log could be read), if any.
int ReadCheckedLog(const char* logPath, CStringArray& lines, LogCheck* check, LogSealKey* seal = nullptr);
