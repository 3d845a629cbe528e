#include "engine/DiagnosticLog.h"

#include <stdio.h>
#include <string.h>

#include "framework/PackedText.h"
#include "platform/Platform.h"

namespace {

FILE* g_file = nullptr;
const char* g_program = "";

// The exit codes' meanings, by code; the uninstaller's 1 and 2 behind them.
const char kResultTexts[] =
    "success\0"
    "package missing or damaged\0"
    "password missing or wrong\0"
    "installed, some items could not be\0"
    "bad command line\0"
    "destination unusable\0"
    "failed and rolled back\0"
    "disk full\0"
    "files in use: nothing changed\0"
    "success, a restart is required to finish\0"
    "cancelled by the user\0"
    "elevation refused: nothing written\0"
    "a newer version is installed\0"
    "the install log cannot be read\0"
    "the install log was changed\0"
    "unknown";
const int kResultCount = 13;

}  // namespace

int CDiagnosticLog::Open(const char* path, const char* program)
{
    Close();
    g_file = PlatOpenFile(path, "at");
    g_program = program;
    return g_file != nullptr;
}

void CDiagnosticLog::Close()
{
    if (g_file != nullptr)
        fclose(g_file);
    g_file = nullptr;
}

int CDiagnosticLog::IsOpen()
{
    return g_file != nullptr;
}

void CDiagnosticLog::Write(const char* format, ...)
{
    if (g_file == nullptr)
        return;
    char line[1024];
    int n = VekFormat(line, sizeof line - 1, "%s: ", g_program);
    n = n > 0 ? n : 0;
    va_list args;
    va_start(args, format);
    VekFormatV(line + n, (int)sizeof line - 1 - n, format, args);
    va_end(args);
    strcat(line, "\n");
    fputs(line, g_file);
    // A kill may come any moment: the line is the system's before the run goes on.
    fflush(g_file);
}

void CDiagnosticLog::WriteFailure(const char* what)
{
    if (g_file == nullptr)
        return;
    // A row refused by a rule of ours (a link in its way, a backup name
    // taken) left no error of the system's.
    char why[256];
    if (PlatLastErrorText(why, sizeof why))
        Write("failed: %s: %s", what, why);
    else
        Write("failed: %s", what);
}

void CDiagnosticLog::WriteCommandLine(const char* line, const char* password, int passwordLength)
{
    if (password == nullptr)
        Write("command line: %s", line);
    else
        Write("command line: %.*s***%s", (int)(password - line), line, password + passwordLength);
}

void CDiagnosticLog::WriteResult(int code, int removal)
{
    int index = code >= 0 && code < kResultCount ? code : kResultCount + 2;
    if (removal && (code == 1 || code == 2))
        index = kResultCount + code - 1;
    Write("result: %d (%s)", code, VekPackedText(kResultTexts, index));
}
