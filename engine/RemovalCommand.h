// zaprem's command line, after the "/S " that asks for the quiet removal
// (CInstallScope::QuietLogPath):
//
//     [/LOG=<file>] <log>
//
// "/LOG=" (in this letter case, first) names the diagnostic log: the file up
// to the next space, or in double quotes ("/LOG=C:\\a b.txt" or
// /LOG="C:\\a b.txt") followed by a space. The rest of the line, behind the
// spaces that follow, is the install log's path, as it always was. A line
// that does not begin with "/LOG=" or "\"/LOG=" is the install log's path,
// whatever it holds.
#pragma once

// The most characters /LOG= may give.
const int kRemovalLogLimit = 259;

struct RemovalCommand
{
    int bad;                    // 1: /LOG= without a file or too long, a quote that does not close, or no log behind it
    const char* installLog;     // the install log's path, zero-terminated (within the line)
    const char* logPath;        // the file of /LOG= (logPathLength characters), or null
    int logPathLength;
};

// Reads line (after any "/S "); null counts as empty.
RemovalCommand ParseRemovalCommand(const char* line);
