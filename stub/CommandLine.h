// The installer's command line. One that does not begin with a switch (after
// leading spaces: empty, or any text not starting with '/') opens the wizard,
// as the installer always did. "/?" (alone, or behind /S) asks for
// the usage. Any other line of switches must be the unattended form
//
//     /S [/P=<password>] [/D=<directory>]
//
// with the switches in this order, separated by spaces and spelled in this
// letter case. The password is the text behind "/P=" up to the first " /D="
// or the end of the line, exactly (inner and trailing spaces included). The
// directory is the text behind "/D=" to the end of the line, spaces included;
// it must not be empty, may hold at most kCommandDirectoryLimit characters
// (the wizard's destination edit takes no more) and may not contain a double
// quote, which no Windows path does.
//
// Shells and deployment tools quote an argument that holds spaces, so either
// value may also stand in double quotes, around the switch ("/D=C:\\a b") or
// around the value (/D="C:\\a b"); the quotes are not part of it. A quoted
// value ends at its closing quote, and what follows must be what may follow
// the value unquoted. Anything else is a bad command line.
//
// Nothing here copies the password or the directory: the result points into
// the line.
#pragma once

#include "framework/Limits.h"

// The most characters /D= may give: as many as the destination edit takes.
const int kCommandDirectoryLimit = kShortTextSize;

enum CommandKind
{
    kCommandWizard,         // no switches: the wizard, as without a command line
    kCommandUnattended,     // /S
    kCommandUsage,          // /?: the usage in a message box
    kCommandUsageQuiet,     // /S /?: the usage on standard error
    kCommandBad             // anything else
};

// What is wrong with a bad command line.
enum CommandProblem
{
    kProblemNone,
    kProblemFirstSwitch,        // a switch other than /S first (/s, /X, /Sx)
    kProblemUnknownText,        // behind /S: text that is no /P= or /D= in its place
    kProblemEmptyDirectory,     // /D= with nothing behind it
    kProblemLongDirectory,      // more than kCommandDirectoryLimit characters
    kProblemQuotedDirectory     // a double quote in an unquoted directory, or a quote that does not close
};

struct InstallCommand
{
    CommandKind kind;
    CommandProblem problem;     // kProblemNone unless kind is kCommandBad
    const char* at;             // where in the line the problem begins
    // The password behind /P= (not zero-terminated), or null without /P=.
    const char* password;
    int passwordLength;
    // The directory behind /D= (directoryLength characters, not
    // zero-terminated when it was quoted), or null without /D=: the record's
    // destination then.
    const char* directory;
    int directoryLength;
};

// Reads a command line (null counts as empty).
InstallCommand ParseCommandLine(const char* line);

// The directory of /D= as a zero-terminated text in buffer (at least
// kCommandDirectoryLimit + 1 bytes), or null without /D=.
const char* CommandDirectory(const InstallCommand& command, char* buffer);

// What /? shows: the switches and the exit codes, lines ending with CR LF.
extern const char kCommandUsageText[];

// The line for standard error that says what is wrong with a bad command
// line (naming the text at fault, never a password), and the usage, ending
// with CR LF; cut to fit buffer (size bytes).
void DescribeCommandProblem(const InstallCommand& command, char* buffer, int size);
