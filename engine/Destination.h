// The destination directory, checked before an installation writes anything:
// a full path (a drive letter, ':' and '\', or \\server\share\...) that is an
// existing directory or can be made one.
#pragma once

enum DestinationProblem
{
    kDestinationUsable = 0,
    kDestinationEmpty,          // nothing was given
    kDestinationRelative,       // not a full path ("MyApp", "C:My Apps", "\Apps")
    kDestinationTooLong,        // more than a row holds
    kDestinationBadName,        // a character no directory name may hold
    kDestinationUnreachable,    // the drive or network share is not there
    kDestinationIsFile,         // a file stands where a directory must be
    kDestinationNotCreated      // the directory could not be made
};

// Checks destination. Without create nothing is touched: a missing directory
// passes when everything above it that exists is a directory. With create
// (only when the installation follows at once) the missing directories are
// made; when one of them cannot be, those made here are removed again.
DestinationProblem CheckDestination(const char* destination, int create);

// Why a destination cannot be used, as the end of a sentence that names it
// ("... cannot be used: <text>."). Null for kDestinationUsable.
const char* DestinationProblemText(DestinationProblem problem);
