// Install log: line formats and reading the file.
#include "engine/InstallLog.h"

#include "framework/TextCodec.h"
#include "package/Macro.h"
#include "platform/Platform.h"

#include <stdio.h>
#include <string.h>

const char kDefaultLogCaption[] = "Ondrix";
const char kFailuresFileName[] = "install-failures.txt";

const LogLineFormat kLogLineFormats[kLogLineKinds] = {
    {"Application ", 12, "Application %s %s"},
    {"Run ", 4, "Run %s"},
    {"CreateFolder ", 13, "CreateFolder %s"},
    {"CreateObject ", 13, "CreateObject %s\\%s.lnk"},
    {"CreateKey ", 10, "CreateKey %s"},
    {"CopyFile ", 9, "CopyFile %s"},
    {"Rename ", 7, "Rename \"%s\" \"%s\""},
    {"SharedFile ", 11, "SharedFile %s"},
};

namespace {

// The uninstaller tests the kinds in this order; the first match decides.
const LogLine kReadOrder[] = {
    LogLine::CopyFile, LogLine::CreateFolder, LogLine::CreateObject, LogLine::CreateKey, LogLine::Rename,
    LogLine::SharedFile,
};

// Copies text into buffer (size bytes), cut to fit.
void CopyCut(char* buffer, int size, const char* text)
{
    if (size <= 0)
        return;
    size_t n = strlen(text);
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

// Copies count bytes into buffer as a text; 0 when they do not fit.
int CopyPiece(char* buffer, int size, const char* text, int count)
{
    if (size <= 0 || count > size - 1)
        return 0;
    memcpy(buffer, text, static_cast<size_t>(count));
    buffer[count] = 0;
    return 1;
}

// fgets on a log opened in binary: at most limit - 1 characters, up to and
// including a line feed, with a CR directly before a line feed dropped as
// Win32 text mode drops it. Text mode itself would also end the file at the
// first byte 0x1A and leave the rest of the log unread. Null when nothing
// was left to read.
char* ReadLogLine(char* buffer, int limit, FILE* file)
{
    int n = 0;
    while (n < limit - 1) {
        int c = getc(file);
        if (c == EOF)
            break;
        if (c == '\r') {
            const int next = getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, file);
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (n == 0)
        return 0;
    buffer[n] = 0;
    return buffer;
}

}  // namespace

// A line that is not UTF-8 was written in Windows-1252 (by a Windows-1252
// package's run, an older installer, or by hand): a program that runs in
// UTF-8 takes it in UTF-8. Elsewhere lines stay as the system reads them.
static void WidenReadLine(CString& line)
{
    if (PlatRunsUtf8() && !IsUtf8Text(line))
        WidenCp1252(line);
}

int ReadLogCaption(const char* logPath, char* caption, int size)
{
    CopyCut(caption, size, kDefaultLogCaption);
    FILE* file = PlatOpenFile(logPath, "rb");
    if (!file)
        return 0;
    char line[kLogLineSize];
    const char* read = ReadLogLine(line, kLogReadLimit, file);
    fclose(file);
    if (!read)
        return 0;
    // Only a real line end goes: a first line that ends the file without one
    // keeps its last character.
    const size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n')
        line[length - 1] = 0;
    const LogLineFormat& application = kLogLineFormats[static_cast<int>(LogLine::Application)];
    if (strncmp(line, application.keyword, static_cast<size_t>(application.keywordLength)) != 0)
        return 0;
    CString text(line + application.keywordLength);
    WidenReadLine(text);
    CopyCut(caption, size, text);
    return 1;
}

int ReadLogLines(const char* logPath, CStringArray& lines)
{
    FILE* file = PlatOpenFile(logPath, "rb");
    if (!file)
        return 0;
    ReadLogLinesFrom(file, lines);
    fclose(file);
    return 1;
}

void ReadLogLinesFrom(FILE* file, CStringArray& lines)
{
    char line[kLogLineSize];
    while (ReadLogLine(line, kLogReadLimit, file)) {
        char* end = strchr(line, '\n');
        if (end)
            *end = 0;
        // The log's length is not known: the list grows by its own size.
        PrepareToAdd(lines);
        lines.Add(line);
        WidenReadLine(lines.ElementAt(lines.GetSize() - 1));
    }
}

LogLine ClassifyLogLine(const char* line, const char** operand)
{
    for (LogLine kind : kReadOrder) {
        const LogLineFormat& format = kLogLineFormats[static_cast<int>(kind)];
        if (StartsWithNoCase(line, format.keyword)) {
            if (operand)
                *operand = line + format.keywordLength;
            return kind;
        }
    }
    if (operand)
        *operand = 0;
    return LogLine::Other;
}

int IsFullLogPath(const char* operand)
{
    if (operand[0] == '\\')
        return 1;
    const char drive = operand[0];
    return ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) && operand[1] == ':';
}

int SplitRenameLine(const char* line, char* earlierPath, char* backupPath, int size)
{
    int piece = 0;
    int earlierFound = 0;
    const char* p = line;
    while (*p != 0) {
        const char* start = p;
        while (*p != 0 && *p != '"')
            ++p;
        const int count = static_cast<int>(p - start);
        if (count > 0) {
            ++piece;
            if (piece == 2) {
                if (!CopyPiece(earlierPath, size, start, count))
                    return 0;
                earlierFound = 1;
            } else if (piece == 4) {
                return earlierFound && CopyPiece(backupPath, size, start, count);
            }
        }
        if (*p == '"')
            ++p;
    }
    return 0;
}
