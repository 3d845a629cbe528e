// What undoing one install-log line takes: the two texts of the progress
// window and the one action. It needs no window, so it sits in the engine,
// where zaprem undoes a whole log with it and the installer can undo entries
// of its own, and runs on the host as well.
#pragma once

#include "engine/InstallLog.h"
#include "platform/Platform.h"

// Named apart from the Win32 calls: <windows.h> (through InstallLog.h) maps
// DeleteFile, RemoveDirectory and MoveFile to their "A" forms.
enum class RemovalAction : int
{
    None,           // the line is passed over, or its target cannot be named
    Delete,         // delete the file `target`
    RemoveDir,      // remove the directory `target` (only an empty one goes)
    DeleteKey,      // delete the key `target` below the scope's root
    MoveBack,       // move the file `source` (the backup) to `target`
    ReleaseShared   // count one product less for the shared file `target`; delete it at zero
};

// The Programs folder and every path built from it fit kSystemPathSize bytes.

// Reads the Programs folder into buffer (size bytes); 0 when there is none.
typedef int (*ProgramsFolderReader)(char* buffer, int size);

extern const char kDeletingFileText[];        // "Deleting file:"
extern const char kRemovingDirectoryText[];   // "Removing directory:"
extern const char kDeletingObjectText[];      // "Deleting object:"

// One line's step. `target` and `source` point into the line or into this
// object's own buffers, so a step is used where it was prepared.
struct RemovalStep
{
    LogLine kind = LogLine::Other;
    RemovalAction action = RemovalAction::None;
    const char* label = 0;      // first progress line; null leaves it unchanged
    const char* operand = 0;    // second progress line; null leaves it unchanged
    const char* target = 0;
    const char* source = 0;
    char programsPath[kSystemPathSize];
    char earlierPath[kLogLineSize];
    char backupPath[kLogLineSize];

    RemovalStep() = default;
    RemovalStep(const RemovalStep&) = delete;
    RemovalStep& operator=(const RemovalStep&) = delete;
};

// Decides the step for one log line (cut at its line end). The Programs
// folder is read, through readProgramsFolder, only for a line that names
// something below it, and afresh for each such line. A line whose target
// cannot be named (no Programs folder, a built path longer than 259
// characters, a Rename line without both of its paths) keeps its texts but
// gets no action.
void PrepareRemovalStep(const char* line, ProgramsFolderReader readProgramsFolder, RemovalStep* step);

// The progress window multiplies its position by 100 and by the bar's width
// in 32-bit integers, so a log of more lines than this is shown in this many
// steps: ProgressStep maps step `position` of `total` onto that scale (the
// identity for total <= kProgressSteps).
const int kProgressSteps = 100000;
void ProgressStep(int position, int total, int* shownPosition, int* shownTotal);

// Carries out the step's action through the platform layer. The result is
// the platform's (nonzero on success); the uninstaller goes on either way.
// A file or directory whose path leads elsewhere through a link or junction
// (PlatResolvesToItself) is left alone, its backup too: removal stays inside
// what was installed. The result is then kRemovalLeftAlone (0 when nothing
// is there at all) and nothing is done.
// A file that another process holds (PlatFileInUse) cannot be deleted now:
// it is renamed aside in its own directory, so that its name is free, and
// its deletion is scheduled for the next restart of the system (its own name
// is scheduled when it cannot even be renamed). The result is then
// kRemovalAtRestart, and *deferred (when not null, kPlatPathSize bytes) gets
// the path that waits for the restart.
const int kRemovalLeftAlone = -1;
const int kRemovalAtRestart = 2;
// CreateKey lines name keys below keyRoot, the root of the log's scope.
int CarryOutRemovalStep(const RemovalStep& step, char* deferred = nullptr, PlatRoot keyRoot = PlatRoot::Machine);
