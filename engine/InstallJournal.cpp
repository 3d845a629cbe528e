// The install journal: the run's entries and failures, and the log's bytes.
#include "engine/InstallJournal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/LogSeal.h"
#include "framework/Format.h"
#include "framework/TextCodec.h"
#include "package/Macro.h"
#include "platform/Platform.h"

// No rendering exists yet: a null m_bytes is how Render knows that the bytes still have to be
// made.
CInstallJournal::CInstallJournal()
    : m_bytes(nullptr), m_narrow(0),
      m_byteCount(0)
{
}

CInstallJournal::~CInstallJournal()
{
    free(m_bytes);
}

// Drops the rendering so that the next Render makes it anew. Whatever alters m_lines or the
// narrowing has to call this, or WriteLogFile and HashLog would go on using the old bytes.
void CInstallJournal::Changed()
{
    free(m_bytes);
    m_bytes = nullptr;
    m_byteCount = 0;
}

int CInstallJournal::Add(LogLine kind, const char* a, const char* b)
{
    const int index = static_cast<int>(kind);
    // LogLine::Other equals kLogLineKinds (8) and is turned away here: it has no row in
    // kLogLineFormats.
    if (index < 0 || index >= kLogLineKinds)
        return 0;
    char line[kLogLineSize];
    const LogLineFormat& format = kLogLineFormats[index];
    const int fits = VekFormat(line, sizeof line, format.format, a ? a : "", b ? b : "") >= 0;
    if (!fits && kind != LogLine::Application && kind != LogLine::Run)
        return 0;
    // Comes after the refusals, so a line that is not added leaves the rendering as it was.
    Changed();
    if (fits) {
        m_lines.Add(line);
        return 1;
    }
    // Paths are held to 255 characters before they get here; these two
    // lines alone carry record texts of up to 511 characters whole.
    size_t n = 0;
    const char* pieces[] = {format.keyword, a, b ? " " : 0, b};
    for (const char* piece : pieces) {
        // Stops at kLogLineSize - 1 characters to leave room for the final zero; a null piece adds
        // nothing.
        for (const char* p = piece; p && *p && n < sizeof line - 1; ++p)
            line[n++] = *p;
    }
    line[n] = 0;
    PrepareToAdd(m_lines);
    m_lines.Add(line);
    return 1;
}

void CInstallJournal::AddRead(const char* line)
{
    Changed();
    // How many an earlier log brings is not known: the list grows by its own size.
    PrepareToAdd(m_lines);
    m_lines.Add(line);
}

void CInstallJournal::Withdraw(int index)
{
    m_lines.RemoveAt(index);
    Changed();
}

void CInstallJournal::RemoveAll()
{
    m_lines.RemoveAll();
    Changed();
}

void CInstallJournal::SetGrowBy(int growBy)
{
    // The present size is passed again, so the entries stay and only the growth step changes.
    m_lines.SetSize(m_lines.GetSize(), growBy);
}

int CInstallJournal::GetCount() const
{
    return m_lines.GetSize();
}

LogLine CInstallJournal::GetKind(int index) const
{
    return ReadLogLineKind(m_lines[index]);
}

const CString& CInstallJournal::GetLine(int index) const
{
    return m_lines[index];
}

const char* CInstallJournal::GetOperand(int index) const
{
    const int kind = static_cast<int>(GetKind(index));
    if (kind >= kLogLineKinds)
        return nullptr;
    // Points into the stored line, so it holds only while that entry stays as it is. For "CopyFile
    // C:\a.txt" the keyword length 9 leads to "C:\a.txt".
    return static_cast<const char*>(m_lines[index]) + kLogLineFormats[kind].keywordLength;
}

const CStringArray& CInstallJournal::GetLines() const
{
    return m_lines;
}

void CInstallJournal::AddFailure(InstallFailure kind, const char* path)
{
    // The kind becomes one character ahead of the path: NotAsWritten is 5, so its entry begins
    // with '5'. GetFailureKind and GetFailurePath both rely on this prefix being one character
    // long.
    const char mark[] = {static_cast<char>('0' + static_cast<int>(kind)), 0};
    CString failure(mark);
    failure += path;
    // Usually none, but a damaged package can fail every row.
    PrepareToAdd(m_failures);
    m_failures.Add(failure);
}

int CInstallJournal::GetFailureCount() const
{
    return m_failures.GetSize();
}

InstallFailure CInstallJournal::GetFailureKind(int index) const
{
    return static_cast<InstallFailure>(m_failures[index].GetAt(0) - '0');
}

const char* CInstallJournal::GetFailurePath(int index) const
{
    return static_cast<const char*>(m_failures[index]) + 1;
}

const CStringArray& CInstallJournal::GetFailures() const
{
    return m_failures;
}

int CInstallJournal::Render()
{
    if (m_bytes != nullptr)
        return 1;
    const size_t lineEnd = strlen(kPlatTextLineEnd);
    // The first pass only counts. "Run a" and "Run bc" with a two-byte line end need 5 + 2 + 6 + 2
    // = 15 bytes.
    size_t size = 0;
    for (int i = 0; i < m_lines.GetSize(); ++i) {
        for (const char* p = m_lines[i]; *p != 0; ++p)
            size += *p == '\n' ? lineEnd : 1;
        size += lineEnd;
    }
    // malloc(0) may return null, which would pass for a failure here; an empty journal therefore
    // gets one byte, while its m_byteCount stays 0.
    char* bytes = static_cast<char*>(malloc(size > 0 ? size : 1));
    if (bytes == nullptr)
        return 0;
    size_t at = 0;
    CString narrow;
    // Runs backwards because the log is newest first: the entry added last becomes the file's
    // first line.
    for (int i = m_lines.GetSize() - 1; i >= 0; --i) {
        const char* line = m_lines[i];
        if (m_narrow) {
            narrow = line;      // room for the narrowed line, which is never longer
            NarrowLine(line, narrow.GetBuffer(0));
            line = narrow;
        }
        for (const char* p = line;; ++p) {
            // The terminating zero is written as a line end too, before the loop is left; a line
            // feed inside the line does not end the loop.
            if (*p == '\n' || *p == 0) {
                memcpy(bytes + at, kPlatTextLineEnd, lineEnd);
                at += lineEnd;
            } else {
                bytes[at++] = *p;
            }
            if (*p == 0)
                break;
        }
    }
    m_bytes = bytes;
    m_byteCount = at;      // the size counted the lines before narrowing
    return 1;
}

void CInstallJournal::SetNarrowLines(int narrow)
{
    m_narrow = narrow;
    // The entries are kept unnarrowed and NarrowLine is applied only in Render, so the switch can
    // change at any time, but a finished rendering no longer fits it.
    Changed();
}

int CInstallJournal::WriteLog(const char* destDir, const CInstallScope& scope)
{
    char path[kLogLineSize];
    return scope.FormatLogPath(destDir, path, sizeof path) && WriteLogFile(path);
}

int CInstallJournal::WriteLogFile(const char* path)
{
    if (!Render())
        return 0;
    // The line ends are in the rendering already: the bytes go as they are.
    FILE* file = PlatOpenFile(path, "wb");
    if (!file)
        return 0;
    // The flush is tried only after a full write. The file is closed in either case, and a failing
    // close also counts as not written.
    int written = fwrite(m_bytes, 1, m_byteCount, file) == m_byteCount && PlatFlushFile(file);
    if (fclose(file) != 0)
        written = 0;
    return written;
}

int CInstallJournal::HashLog(char* check)
{
    // The value matches the written file only if no entry changes between the two calls.
    return Render() && HashLogBytes(m_bytes, m_byteCount, check);
}

LogLine ReadLogLineKind(const char* line)
{
    const LogLine kind = ClassifyLogLine(line);
    if (kind != LogLine::Other)
        return kind;
    // ClassifyLogLine gives Other for these two kinds, so they are looked for separately: "run
    // setup" comes back as Run.
    const LogLine passedOver[] = {LogLine::Application, LogLine::Run};
    for (LogLine other : passedOver) {
        if (StartsWithNoCase(line, kLogLineFormats[static_cast<int>(other)].keyword))
            return other;
    }
    return LogLine::Other;
}
