// The decision for undoing one install-log line.
#include "engine/RemovalStep.h"

#include <string.h>

#include "engine/InstallScope.h"
#include "engine/SharedFiles.h"
#include "framework/Ascii.h"
#include "platform/Platform.h"

const char kDeletingFileText[] = "Deleting file:";
const char kRemovingDirectoryText[] = "Removing directory:";
const char kDeletingObjectText[] = "Deleting object:";

namespace {

// Programs folder, "\" and the relative path, in step->programsPath.
// Returns the path, or null when there is no Programs folder or it does not fit.
const char* BelowProgramsFolder(const char* relative, ProgramsFolderReader readProgramsFolder,
                                RemovalStep* step)
{
    char* path = step->programsPath;
    path[0] = 0;
    if (!readProgramsFolder || !readProgramsFolder(path, kSystemPathSize))
        return 0;
    path[kSystemPathSize - 1] = 0;
    // An empty value would turn the relative path into one at the root of
    // the current drive.
    const size_t folderLength = strlen(path);
    if (folderLength == 0)
        return 0;
    const size_t relativeLength = strlen(relative);
    if (folderLength + 1 + relativeLength >= static_cast<size_t>(kSystemPathSize)) {
        path[0] = 0;
        return 0;
    }
    path[folderLength] = '\\';
    memcpy(path + folderLength + 1, relative, relativeLength + 1);
    return path;
}

// Deletes a file; one that is held goes at the next restart instead.
int DeleteOrDefer(const char* path, char* deferred)
{
    // A held file that shares deletion would be deleted only once its
    // holder ends, keeping its name (and its directory) until then.
    char directory[kPlatPathSize];
    const char* cut = strrchr(path, '\\');
    const size_t length = cut ? static_cast<size_t>(cut - path) : 0;
    if (length == 0 || length >= sizeof directory || PlatFileInUse(path) == kFileFree)
        return PlatDeleteFile(path);
    memcpy(directory, path, length);
    directory[length] = 0;
    char aside[kPlatPathSize];
    const char* waiting = path;
    if (PlatMakeTempFile(directory, aside)) {
        if (PlatReplaceFile(path, aside))
            waiting = aside;
        else
            PlatDeleteFile(aside);
    }
    if (!PlatDeleteAtRestart(waiting))
        return 0;
    if (deferred)
        strcpy(deferred, waiting);
    return kRemovalAtRestart;
}

// The Windows directory's uninstaller while it runs (held as a program's
// image is).
int IsRunningUninstaller(const char* path)
{
    const char* name = strrchr(path, '\\');
    return name && VekEqualNoCase(name + 1, CInstallScope::Machine().UninstallerFile()) &&
           PlatFileInUse(path) != kFileFree;
}

}  // namespace

void PrepareRemovalStep(const char* line, ProgramsFolderReader readProgramsFolder, RemovalStep* step)
{
    step->action = RemovalAction::None;
    step->label = 0;
    step->operand = 0;
    step->target = 0;
    step->source = 0;
    step->programsPath[0] = 0;
    step->earlierPath[0] = 0;
    step->backupPath[0] = 0;

    const char* operand = 0;
    step->kind = ClassifyLogLine(line, &operand);
    switch (step->kind) {
    case LogLine::CopyFile:
        step->label = kDeletingFileText;
        step->operand = operand;
        step->target = operand;
        step->action = RemovalAction::Delete;
        break;
    case LogLine::CreateFolder:
        step->label = kRemovingDirectoryText;
        step->operand = operand;
        step->target = IsFullLogPath(operand) ? operand
                                              : BelowProgramsFolder(operand, readProgramsFolder, step);
        if (step->target)
            step->action = RemovalAction::RemoveDir;
        break;
    case LogLine::CreateObject:
        step->label = kDeletingObjectText;
        step->operand = operand;
        step->target = BelowProgramsFolder(operand, readProgramsFolder, step);
        if (step->target)
            step->action = RemovalAction::Delete;
        break;
    case LogLine::SharedFile:
        step->label = kDeletingFileText;
        step->operand = operand;
        step->target = operand;
        step->action = RemovalAction::ReleaseShared;
        break;
    case LogLine::CreateKey:
        step->target = operand;
        step->action = RemovalAction::DeleteKey;
        break;
    case LogLine::Rename:
        // The whole line is split, keyword included: its paths are the
        // second and fourth pieces.
        if (SplitRenameLine(line, step->earlierPath, step->backupPath, kLogLineSize)) {
            step->target = step->earlierPath;
            step->source = step->backupPath;
            step->action = RemovalAction::MoveBack;
        }
        break;
    default:
        break;
    }
}

void ProgressStep(int position, int total, int* shownPosition, int* shownTotal)
{
    if (total <= kProgressSteps) {
        *shownPosition = position;
        *shownTotal = total;
        return;
    }
    // In double, which holds the product exactly (below 2^48) and cannot
    // round the quotient (below 2^17, at least 1/total from the next
    // integer) up to the next integer; a 64-bit integer division would
    // bring the runtime's 320-byte routine for it into the uninstaller.
    *shownPosition = static_cast<int>(static_cast<double>(position) * kProgressSteps / total);
    *shownTotal = kProgressSteps;
}

int CarryOutRemovalStep(const RemovalStep& step, char* deferred, PlatRoot keyRoot)
{
    const int onDisk = step.action == RemovalAction::Delete || step.action == RemovalAction::RemoveDir ||
                       step.action == RemovalAction::MoveBack;
    if (onDisk && (!PlatResolvesToItself(step.target) || (step.source && !PlatResolvesToItself(step.source)))) {
        // Only what is there has been left alone; a path that reaches
        // nothing (or that no call could reach) is as any missing file.
        const int there = PlatFileExists(step.target) || PlatIsDirectory(step.target) ||
                          (step.source && PlatFileExists(step.source));
        return there ? kRemovalLeftAlone : 0;
    }
    switch (step.action) {
    case RemovalAction::Delete:
        return DeleteOrDefer(step.target, deferred);
    case RemovalAction::RemoveDir:
        return PlatRemoveDirectory(step.target);
    case RemovalAction::DeleteKey:
        return PlatDeleteKey(keyRoot, step.target);
    case RemovalAction::MoveBack:
        return PlatMoveFile(step.source, step.target);
    case RemovalAction::ReleaseShared:
        // Other products still count it: it stays, and that is done.
        // The counts are the machine's.
        if (!ReleaseSharedFileUse(CInstallScope::Machine().Root(), step.target))
            return 1;
        if (!PlatResolvesToItself(step.target))
            return kRemovalLeftAlone;
        // The machine's uninstaller, running this removal: no product needs
        // it any more, and the restart deletes it. Nothing else waits for
        // that restart, so the removal itself is finished.
        if (IsRunningUninstaller(step.target))
            return PlatDeleteAtRestart(step.target);
        return DeleteOrDefer(step.target, deferred);
    default:
        return 0;
    }
}
