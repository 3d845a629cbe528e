// The installer's command line. One that does not begin with a switch (after
// leading spaces: empty, or any text not starting with '/') opens the wizard,
// as the installer always did. "/?" (alone, or behind /S) asks for
// the usage. Any other line of switches must be
//
//     /S [switch...] [/P=<password>] [/D=<directory>]     (unattended)
//     switch...                                          (the wizard, with them)
//
// with /S, the switches, /P= and /D= in this order, separated by spaces and
// spelled in this letter case. A switch is a flag word of kCommandSwitches
// (any order, repeats harmless) or /LOG=<file>: the file in double quotes as
// /D= takes them, or unquoted up to the next " /" (or " "/") or the end of
// the line, trailing spaces dropped; a later /LOG= replaces an earlier. The
// password is the text behind "/P=" up to the first " /D="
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
    kProblemQuotedDirectory,    // a double quote in an unquoted value, or a quote that does not close
    kProblemWizardText,         // without /S: text that is no switch the wizard takes
    kProblemEmptyLog,           // /LOG= with nothing behind it
    kProblemLongLog             // more than kCommandLogLimit characters
};

// The flag switches, as bits of InstallCommand::flags.
enum CommandSwitch
{
    kSwitchProgress = 1,            // /PROGRESS: /S shows the progress window
    kSwitchCloseApplications = 2,   // /CLOSEAPPLICATIONS
    kSwitchAllUsers = 4,            // /ALLUSERS
    kSwitchCurrentUser = 8,         // /CURRENTUSER
    kSwitchAllowDowngrade = 16      // /ALLOWDOWNGRADE
};

// The most characters /LOG= may give: a path the system takes without a
// long-path prefix.
const int kCommandLogLimit = 259;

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
    unsigned flags;             // CommandSwitch bits
    // The file behind /LOG= (not zero-terminated), or null without /LOG=.
    const char* logPath;
    int logPathLength;
};

// Reads a command line (null counts as empty).
InstallCommand ParseCommandLine(const char* line);

// The directory of /D= as a zero-terminated text in buffer (at least
// kCommandDirectoryLimit + 1 bytes), or null without /D=.
const char* CommandDirectory(const InstallCommand& command, char* buffer);

// The file of /LOG= as a zero-terminated text in buffer (at least
// kCommandLogLimit + 1 bytes), or null without /LOG=.
const char* CommandLogPath(const InstallCommand& command, char* buffer);

// What /? shows: the switches and the exit codes, lines ending with CR LF.
extern const char kCommandUsageText[];

// The line for standard error that says what is wrong with a bad command
// line (naming the text at fault, never a password), and the usage, ending
// with CR LF; cut to fit buffer (size bytes).
void DescribeCommandProblem(const InstallCommand& command, char* buffer, int size);
