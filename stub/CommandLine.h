// The installer's command line. One that does not begin with a switch (after
// leading spaces: empty, or any text not starting with '/') opens the wizard,
// as the installer always did. A line of switches must be the unattended form
//
//     /S [/P=<password>] [/D=<directory>]
//
// with the switches in this order, separated by spaces and spelled in this
// letter case. The password is the text behind "/P=" up to the first " /D="
// or the end of the line, exactly (inner and trailing spaces included). The
// directory is the text behind "/D=" to the end of the line, spaces included
// and nothing unquoted; it must not be empty, may hold at most
// kCommandDirectoryLimit characters (the wizard's destination edit takes no
// more) and may not contain a double quote, which no Windows path does.
// Anything else is a bad command line.
//
// Nothing here copies the password: the result points into the line.
#pragma once

#include "framework/Limits.h"

// The most characters /D= may give: as many as the destination edit takes.
const int kCommandDirectoryLimit = kShortTextSize;

enum CommandKind
{
    kCommandWizard,         // no switches: the wizard, as without a command line
    kCommandUnattended,     // /S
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
    kProblemQuotedDirectory     // a double quote in the directory
};

struct InstallCommand
{
    CommandKind kind;
    CommandProblem problem;     // kProblemNone unless kind is kCommandBad
    const char* at;             // where in the line the problem begins
    // The password behind /P= (not zero-terminated), or null without /P=.
    const char* password;
    int passwordLength;
    // The directory behind /D= (zero-terminated: it ends the line), or null
    // without /D=: the record's destination then.
    const char* directory;
};

// Reads a command line (null counts as empty).
InstallCommand ParseCommandLine(const char* line);

// The line for standard error that says what is wrong with a bad command
// line (naming the text at fault, never a password), and the usage, ending
// with CR LF; cut to fit buffer (size bytes).
void DescribeCommandProblem(const InstallCommand& command, char* buffer, int size);
