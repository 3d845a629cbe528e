// zaprem's messages for a removal that stops before its first line: each
// kind's text is here and nowhere else, and FormatNotRemoved forms them.
#pragma once

#include "framework/String.h"

// Why nothing was removed.
enum class RemovalFailure : int
{
    NoProgressWindow,   // the progress window could not be created
    LogUnreadable,      // the log could not be read
    LogChanged,         // the log is not the one its installation sealed
    LogUnverifiable     // the log could not be checked against the seal
};

// Each text is followed by the log's path (not for NoProgressWindow) and
// kNothingRemovedText.
inline constexpr const char* kNotRemovedTexts[] = {
    "The progress window could not be created",
    "The install log could not be read: ",
    "The install log has been changed since it was written by the installation: ",
    "The install log could not be checked against the one the installation wrote: ",
};
inline constexpr char kNothingRemovedText[] = ". Nothing was removed.";

inline void FormatNotRemoved(RemovalFailure why, const char* logPath, CString& text)
{
    text = kNotRemovedTexts[static_cast<int>(why)];
    if (why != RemovalFailure::NoProgressWindow)
        text += logPath;
    text += kNothingRemovedText;
}

// What removal left alone because its path leads elsewhere through a link or
// junction: named in the closing message below its text, one path a line,
// and by /S on standard error, each path behind kLeftAloneLine.
inline constexpr char kLeftAloneText[] = "\n\nLeft alone, because the path leads elsewhere through a link or junction:";
inline constexpr char kLeftAloneLine[] = "zaprem: left alone, the path leads elsewhere through a link or junction: ";

// A file held by a running program was renamed aside and, with its
// directory, goes at the next restart: the progress window's first line while
// it is scheduled, and the sentence behind the closing message (for /S, its
// line on standard error).
inline constexpr char kAtRestartLabel[] = "Deleted at the next restart:";
inline constexpr char kAtRestartText[] = "A restart of the computer finishes the removal.";
