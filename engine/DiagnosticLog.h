// The diagnostic log of /LOG=<file>: a plain-text account of one run of the
// installer or the uninstaller, for whoever looks into one that went wrong.
// Every line is appended and flushed as it is written, so a run that is
// killed leaves its lines up to there. It is written only, never read back,
// and has nothing to do with the install log the uninstaller undoes. Until
// Open nothing is written, and every call is cheap.
#pragma once

#include "framework/Format.h"

class CDiagnosticLog
{
public:
    // Appends to path from now on, each line behind program's name and a
    // colon; 0 when the file cannot be opened (the run goes on without it).
    static int Open(const char* path, const char* program);
    static void Close();
    static int IsOpen();
    // One line, as VekFormat formats it (cut at 1 KiB).
    static void Write(const char* format, ...) VEK_FORMAT_CHECK(1, 2);
    // "failed: <what>: <the system's text for the last error>" ("failed:
    // <what>" when the system has none).
    static void WriteFailure(const char* what);
    // The command line, with the password (passwordLength characters at
    // password, within line) given as "***".
    static void WriteCommandLine(const char* line, const char* password, int passwordLength);
    // "result: <code> (<its meaning>)", the uninstaller's meanings of 1 and
    // 2 when removal is nonzero.
    static void WriteResult(int code, int removal);

private:
    CDiagnosticLog() = delete;
};
