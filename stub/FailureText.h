// The installer's texts for what a run could not install: the closing
// warning and the unattended failures file name each failure by these, and
// every kind of failure has its text here and nowhere else.
#pragma once

#include "engine/InstallEngine.h"
#include "framework/String.h"

// What follows a failure's path, by its kind ("" for those named by the path
// alone).
const char* FailureSuffix(InstallFailure kind);

// The closing warning: its first line, the failures it names one a line, how
// many more there are, and (for more than one) the count.
inline constexpr char kOneFailedText[] = "One item could not be installed:\n";
inline constexpr char kSomeFailedText[] = "Some items could not be installed:\n";
inline constexpr int kFailuresNamed = 5;
inline constexpr char kMoreFailedFormat[] = "\n... and %d more.";
inline constexpr char kFailedInAllFormat[] = "\n\n%d item%s in all.";

// Appends a failure as the installer names it: its path, then what went wrong.
void AppendFailure(CString& text, InstallFailure kind, const char* path);

// An earlier installation's log that its check value refuses is not used:
// the wizard says so before its first page, /S on standard error.
inline constexpr char kRefusedLogFormat[] =
    "The record of the earlier installation, %s, has been changed since it was written and will not be used.";
// A run that was rolled back: one line (no line end) saying what failed and
// that nothing was changed, into text (size bytes).
void FormatRollback(const CInstallEngine& engine, char* text, int size);
// The line for an interrupted run that the start found (recovered: what
// CInstallEngine::Recover returned, 1 or 2, or kRecoveredRemoval for a
// removal it finished), into text (size bytes).
inline constexpr int kRecoveredRemoval = 3;
void FormatRecovery(const char* product, int recovered, char* text, int size);

// A run that replaced files still held: the completed page's sentence
// behind its first text, /S's line on standard error.
inline constexpr char kRestartNeededText[] = "A restart of the computer finishes the installation.";

// The configuration files the user had changed, kept as they were, each
// with the new version written beside it (CInstallEngine::m_keptConfigs):
// the completed page and /S name them, one pair a line behind kKeptHeading,
// each line ended by lineEnd.
inline constexpr char kKeptHeading[] = "Kept as you changed them (the new version of each is beside it):";
void AppendKeptConfigs(CString& text, const CStringArray& kept, const char* lineEnd);

// The caption of the installer's message boxes.
inline constexpr char kInstallCaption[] = "Install";
inline constexpr char kAllUsersRefusedText[] =
    "Installing for all users needs administrator rights, and they were not given.";
