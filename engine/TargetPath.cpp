// Relative targets resolved against the destination.
#include "engine/TargetPath.h"

#include <string.h>

namespace {

inline int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

inline int IsDrive(const char* path)
{
    const char c = static_cast<char>(path[0] | 0x20);
    return c >= 'a' && c <= 'z' && path[1] == ':';
}

// How much of a full path is its root: "C:" or "\\server\share"; 0 when the
// path is not full.
size_t RootLength(const char* path)
{
    if (IsDrive(path) && IsSeparator(path[2]))
        return 2;
    if (!IsSeparator(path[0]) || !IsSeparator(path[1]))
        return 0;
    size_t at = 2;
    for (int part = 0; part < 2; ++part) {
        while (path[at] != 0 && !IsSeparator(path[at]))
            ++at;
        if (part == 0 && path[at] != 0)
            ++at;
    }
    return at;
}

// target = prefix + separator + target + skip, in place.
int Prepend(char* target, int size, const char* prefix, size_t prefixLength, size_t skip)
{
    const size_t length = strlen(target + skip);
    const int separator = prefixLength > 0 && !IsSeparator(prefix[prefixLength - 1]);
    if (prefixLength + separator + length + 1 > static_cast<size_t>(size))
        return 0;
    memmove(target + prefixLength + separator, target + skip, length + 1);
    memcpy(target, prefix, prefixLength);
    if (separator)
        target[prefixLength] = '\\';
    return 1;
}

}  // namespace

int MakeTargetAbsolute(char* target, int size, const char* destDir)
{
    if (RootLength(target) > 0)
        return 1;
    const size_t root = RootLength(destDir);
    if (root == 0)
        return 1;
    if (IsSeparator(target[0]))
        return Prepend(target, size, destDir, root, 1);
    if (IsDrive(target)) {
        if ((target[0] | 0x20) == (destDir[0] | 0x20))
            return Prepend(target, size, destDir, strlen(destDir), 2);
        // Another drive's current directory is unknown here; its root is the
        // one place the text can mean for sure.
        char drive[3] = {target[0], ':', '\\'};
        return Prepend(target, size, drive, 3, 2);
    }
    return Prepend(target, size, destDir, strlen(destDir), 0);
}
