// What an installation run did and what it could not do. The entries are the
// install log's lines (engine/InstallLog.h) in the order of the actions, each
// made from its kind and operands and kept as the line it renders to, which
// begins with its kind's keyword; the failures are what the run could not
// install, each a kind and the path it concerns. The log's bytes are rendered from the
// entries in one place: the file is written from that rendering and its check
// value (engine/LogSeal.h) is the hash of the same bytes.
#pragma once

#include <stddef.h>

#include "engine/InstallLog.h"
#include "engine/InstallScope.h"
#include "framework/StringArray.h"

enum class InstallFailure : int
{
    NotInstalled,   // a file, folder, key or program object that could not be installed
    LogNotWritten,  // the install log could not be written
    Unprotected,    // a file whose access rights could not be restricted
    CheckNotStored, // the log's check value could not be stored
    CheckNotMade,   // the log's check value could not be made: the uninstaller will refuse the log
    NotAsWritten    // the log is not what was written: the uninstaller will refuse it
};
const int kInstallFailureKinds = 6;

class CInstallJournal
{
public:
    CInstallJournal();
    ~CInstallJournal();
    CInstallJournal(const CInstallJournal&) = delete;
    CInstallJournal& operator=(const CInstallJournal&) = delete;

// Entries, oldest first (the log holds them newest first)
    // Formats the entry's line from its operands (b: Application's version,
    // CreateObject's title, Rename's backup path) and adds it. Returns 0 when
    // the line would not fit kLogLineSize (nothing added); an Application or
    // Run line, which carries record texts whole and on which the
    // uninstaller does not act, is kept cut to that length instead, so that
    // the log still begins with its Application line.
    int Add(LogLine kind, const char* a, const char* b = 0);
    // Adds a line as another log has it (an earlier installation's); its
    // kind is read from its text, ASCII case ignored (ReadLogLineKind).
    void AddRead(const char* line);
    // Takes back the entry at index (a row that undid its own action).
    void Withdraw(int index);
    void RemoveAll();
    // Lines go out as a Windows-1252 package's run has them (NarrowLine):
    // the log of such a package keeps the bytes it always had.
    void SetNarrowLines(int narrow);
    // The list grows by this many entries at a time.
    void SetGrowBy(int growBy);

    int GetCount() const;
    LogLine GetKind(int index) const;
    // The entry as the log has it, without its line end.
    const CString& GetLine(int index) const;
    // The text behind the keyword (for Rename both quoted paths); null for
    // LogLine::Other.
    const char* GetOperand(int index) const;
    // Every entry's line, oldest first.
    const CStringArray& GetLines() const;

// Failures, in the order they happened
    void AddFailure(InstallFailure kind, const char* path);
    int GetFailureCount() const;
    InstallFailure GetFailureKind(int index) const;
    const char* GetFailurePath(int index) const;
    // Each failure's kind (as a character '0' + kind) and then its path.
    const CStringArray& GetFailures() const;

// The log's bytes
    // Writes the scope's log in destDir (CInstallScope::FormatLogPath) from
    // the rendering. Returns 1 when the whole file was written.
    int WriteLog(const char* destDir, const CInstallScope& scope = CInstallScope::Machine());
    // The same into the file path, flushed to the disk.
    int WriteLogFile(const char* path);
    // The log's check value (kLogCheckSize bytes) from the same rendering.
    // 0 when it could not be made.
    int HashLog(char* check);

private:
    // The entries newest first, every line ended as a text stream ends it
    // (a line feed within a line too). Made once after each change.
    int Render();
    void Changed();

    CStringArray m_lines;
    CStringArray m_failures;
    char* m_bytes;              // owned: the rendering, null until made
    int m_narrow;
    size_t m_byteCount;
};

// The kind of a line as another log has it: the uninstaller's reading
// (ClassifyLogLine), and for the lines it passes over, Application and Run
// by their keywords (ASCII case ignored).
LogLine ReadLogLineKind(const char* line);
