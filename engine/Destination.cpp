// Checking the destination directory before the installation.
#include "engine/Destination.h"

#include <string.h>

#include "framework/Limits.h"
#include "framework/PackedText.h"
#include "platform/Platform.h"

namespace {

inline int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

inline int IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the root of a full path, its separator included: "C:\" or
// "\\server\share\" (the share's separator may also be the text's end).
// 0 when the path is not full.
int RootLength(const char* path)
{
    if (IsLetter(path[0]) && path[1] == ':' && path[2] == '\\')
        return 3;
    if (path[0] != '\\' || path[1] != '\\')
        return 0;
    int i = 2;
    const int server = i;
    while (path[i] != 0 && !IsSeparator(path[i]))
        ++i;
    if (i == server || path[i] != '\\')
        return 0;
    const int share = ++i;
    while (path[i] != 0 && !IsSeparator(path[i]))
        ++i;
    if (i == share)
        return 0;
    return path[i] != 0 ? i + 1 : i;
}

// A character the file system refuses in a name.
int IsBadNameCharacter(unsigned char c)
{
    return c < 0x20 || c == 0x7F || strchr("<>:\"|?*", c) != nullptr;
}

}  // namespace

DestinationProblem CheckDestination(const char* destination, int create)
{
    if (destination == nullptr || destination[0] == 0)
        return kDestinationEmpty;
    const int root = RootLength(destination);
    if (root == 0)
        return kDestinationRelative;
    const size_t length = strlen(destination);
    if (length > static_cast<size_t>(kRowLimit))
        return kDestinationTooLong;
    for (size_t i = static_cast<size_t>(root); i < length; ++i) {
        if (IsBadNameCharacter(static_cast<unsigned char>(destination[i])))
            return kDestinationBadName;
    }

    // The directory chain, from the root down, in a buffer of its own; a
    // share's root is asked for with its separator.
    char path[kRowBufferSize + 1];
    int n = root;
    memcpy(path, destination, static_cast<size_t>(root));
    if (path[n - 1] != '\\')
        path[n++] = '\\';
    path[n] = 0;
    if (!PlatIsDirectory(path))
        return kDestinationUnreachable;

    // Made here, so removed again when a deeper one fails: the ends of path
    // at each directory made, deepest last.
    int made[kRowBufferSize];
    int madeCount = 0;
    int i = root;
    while (destination[i] != 0) {
        while (IsSeparator(destination[i]))
            ++i;
        if (destination[i] == 0)
            break;
        const int start = i;
        while (destination[i] != 0 && !IsSeparator(destination[i]))
            ++i;
        if (path[n - 1] != '\\')
            path[n++] = '\\';
        memcpy(path + n, destination + start, static_cast<size_t>(i - start));
        n += i - start;
        path[n] = 0;
        if (PlatIsDirectory(path))
            continue;
        if (PlatFileExists(path)) {
            while (madeCount > 0) {
                path[made[--madeCount]] = 0;
                PlatRemoveDirectory(path);
            }
            return kDestinationIsFile;
        }
        // Whatever is missing below an existing directory can be made there.
        if (!create)
            return kDestinationUsable;
        if (!PlatCreateDirectory(path) && !PlatIsDirectory(path)) {
            while (madeCount > 0) {
                path[made[--madeCount]] = 0;
                PlatRemoveDirectory(path);
            }
            return kDestinationNotCreated;
        }
        made[madeCount++] = n;
    }
    return kDestinationUsable;
}

// The texts of kDestinationEmpty to kDestinationNotCreated in that order, and
// then the one for any other value: one text, no table of pointers.
const char kProblemTexts[] =
    "no directory was given\0"
    "it is not a full path (a drive letter, ':' and '\\', or \\\\server\\share\\...)\0"
    "it is too long\0"
    "it holds a character that no directory name may hold\0"
    "its drive or network share does not exist\0"
    "a file of that name is in the way\0"
    "the directory cannot be created\0"
    "it cannot be used";

const char* DestinationProblemText(DestinationProblem problem)
{
    if (problem == kDestinationUsable)
        return nullptr;
    const int index = problem <= kDestinationNotCreated ? problem - kDestinationEmpty : kDestinationNotCreated;
    return VekPackedText(kProblemTexts, index);
}
