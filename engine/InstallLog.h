// The install log: the undo journal the installer writes into the destination
// directory and the uninstaller reads. One line per action, newest first.
// This header is the one definition of the line kinds for both programs.
#pragma once

#ifdef _WIN32
// <windows.h> maps CopyFile to CopyFileA. Taking it in first makes that
// mapping the same in every file that names LogLine::CopyFile.
#include <windows.h>
#endif

#include <stdio.h>

#include "framework/Limits.h"
#include "framework/String.h"
#include "framework/StringArray.h"

enum class LogLine : int
{
    Application,    // "Application <product> <version>": the uninstaller's caption
    Run,            // "Run <entry>": passed over by the uninstaller
    CreateFolder,   // "CreateFolder <full path or Programs folder title>"
    CreateObject,   // "CreateObject <location>\<title>.lnk", below the Programs folder
    CreateKey,      // "CreateKey <key below HKEY_LOCAL_MACHINE>"
    CopyFile,       // "CopyFile <full path of an extracted file>"
    Rename,         // "Rename "<earlier path>" "<backup path>""
    SharedFile,     // "SharedFile <full path>": a shared file, counted; removed when no product counts it
    Other           // reader only: a line the uninstaller passes over
};

const int kLogLineKinds = 8;          // Application .. SharedFile
extern const char kDefaultLogCaption[];   // "Ondrix"
// The list of what an unattended installation could not install, written
// beside the log and deleted with it by the uninstaller.
extern const char kFailuresFileName[];    // "install-failures.txt"

struct LogLineFormat
{
    const char* keyword;    // the line's beginning, its one space included
    int keywordLength;
    const char* format;     // printf format of the whole line
};

// Indexed by LogLine, Application .. SharedFile.
extern const LogLineFormat kLogLineFormats[kLogLineKinds];

// Writer: the install journal (engine/InstallJournal.h) formats the lines
// and writes the file.

// Reader

// The message caption from the log's first line: the rest behind
// "Application " (case included), else "Ondrix" (also when the log cannot be
// opened or is empty). Copied into caption (size bytes, cut to fit).
// Returns 1 when the caption came from the log.
int ReadLogCaption(const char* logPath, char* caption, int size);

// Appends every line of the log, in file order and cut at its line end, to
// lines. A line longer than 510 characters arrives as several lines.
// Returns 0 when the log cannot be opened.
int ReadLogLines(const char* logPath, CStringArray& lines);
// The same from a log opened in binary, from its position to its end.
void ReadLogLinesFrom(FILE* file, CStringArray& lines);

// The kind of a read line, from its beginning compared without regard to
// ASCII case in the order CopyFile, CreateFolder, CreateObject, CreateKey,
// Rename, SharedFile; *operand (when given) points behind the keyword. Any other line
// (Application and Run included) is LogLine::Other, *operand then null.
LogLine ClassifyLogLine(const char* line, const char** operand = 0);

// 1 when a CreateFolder operand is a full path: a drive letter and ':', or a
// leading '\'; otherwise it is a title below the Programs folder.
int IsFullLogPath(const char* operand);

// Splits a whole Rename line at its double quotes, empty pieces dropped: the
// second piece is the file's earlier path, the fourth its backup path. Each
// goes into a buffer of size bytes. Returns 0 (nothing to do for the line)
// when a piece is missing or does not fit.
int SplitRenameLine(const char* line, char* earlierPath, char* backupPath, int size);
