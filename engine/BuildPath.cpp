// Directory chain of a target file path.
#include "engine/BuildPath.h"

#include <string.h>

#include "platform/Platform.h"

namespace {

// The working buffers hold a path row (kRowBufferSize bytes).

inline int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Appends count bytes of text to the accumulated path; 0 when they do not fit.
int AppendBounded(char* accumulated, int* length, const char* text, int count)
{
    if (*length + count + 1 > kRowBufferSize)
        return 0;
    memcpy(accumulated + *length, text, static_cast<size_t>(count));
    *length += count;
    accumulated[*length] = 0;
    return 1;
}

}  // namespace

void BuildPath(char* path)
{
    const int length = static_cast<int>(strlen(path));
    // A path that would not fit the working buffers is simply not built; the
    // file itself then fails to open.
    if (length + 1 > kRowBufferSize)
        return;

    // The last separator behind the first character ends the directory part.
    int cut = length - 1;
    while (cut >= 1 && !IsSeparator(path[cut]))
        --cut;
    if (cut < 1)
        return;

    // Only the directory part is split, on a copy, so the caller's text is
    // never touched.
    char directory[kRowBufferSize];
    memcpy(directory, path, static_cast<size_t>(cut));
    directory[cut] = 0;

    char accumulated[kRowBufferSize];
    int accumulatedLength = 0;
    accumulated[0] = 0;
    if (directory[0] == '\\')
        AppendBounded(accumulated, &accumulatedLength, "\\", 1);

    int i = 0;
    while (directory[i] != 0) {
        while (IsSeparator(directory[i]))
            ++i;
        if (directory[i] == 0)
            break;
        const int start = i;
        while (directory[i] != 0 && !IsSeparator(directory[i]))
            ++i;
        const char* component = directory + start;
        const int componentLength = i - start;
        if (!AppendBounded(accumulated, &accumulatedLength, component, componentLength))
            return;
        const int isDrive = componentLength >= 2 && component[1] == ':';
        // Only "." and ".." are dot components: a name such as ".config" is
        // a directory like any other.
        const int isDot = component[0] == '.' &&
                          (componentLength == 1 || (componentLength == 2 && component[1] == '.'));
        if (!isDrive && !isDot)
            PlatCreateDirectory(accumulated);
        if (!AppendBounded(accumulated, &accumulatedLength, "\\", 1))
            return;
    }
}
