// Case-insensitive search and in-place replacement, and macro expansion.
#include "package/Macro.h"

#include <string.h>

namespace {

// Only ASCII letters fold; every other byte compares exactly.
inline unsigned char UpperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Longest text ExpandMacros works on, terminating zero included. Callers use
// kRowBufferSize rows; a larger buffer is treated as this size.
const int kMacroWorkSize = 1024;

struct MacroEntry
{
    const char* macro;
    const char* value;
};

}  // namespace

const char* const kMacroNames[kMacroCount] = {"%MAINDIR%", "%PROGRAM%", "%OS%", "%WINDOWS%",
                                              "%SYSTEM%", "%JRE%", "%JREW%", "%USERPROGRAM%"};

int FindNoCase(const char* text, const char* pattern)
{
    if (pattern[0] == 0)
        return -1;
    const unsigned char first = UpperAscii(static_cast<unsigned char>(pattern[0]));
    for (int i = 0; text[i] != 0; ++i) {
        if (UpperAscii(static_cast<unsigned char>(text[i])) != first)
            continue;
        int k = 1;
        while (pattern[k] != 0 &&
               UpperAscii(static_cast<unsigned char>(text[i + k])) == UpperAscii(static_cast<unsigned char>(pattern[k])))
            ++k;
        if (pattern[k] == 0)
            return i;
    }
    return -1;
}

int StartsWithNoCase(const char* text, const char* prefix)
{
    for (int i = 0; prefix[i] != 0; ++i) {
        if (UpperAscii(static_cast<unsigned char>(text[i])) != UpperAscii(static_cast<unsigned char>(prefix[i])))
            return 0;
    }
    return 1;
}

int ReplaceFirst(char* buffer, const char* pattern, const char* replacement)
{
    const int pos = FindNoCase(buffer, pattern);
    if (pos < 0)
        return -1;
    const size_t patternLength = strlen(pattern);
    const size_t replacementLength = strlen(replacement);
    char* at = buffer + pos;
    // Close the match, then open a gap for the replacement; both moves carry
    // the terminating zero and overlap.
    memmove(at, at + patternLength, strlen(at + patternLength) + 1);
    memmove(at + replacementLength, at, strlen(at) + 1);
    memcpy(at, replacement, replacementLength);
    return pos;
}

int ReplaceFirstWithin(char* buffer, int size, int from, const char* pattern, const char* replacement)
{
    const int length = static_cast<int>(strlen(buffer));
    if (from < 0 || from > length)
        return -1;
    const int found = FindNoCase(buffer + from, pattern);
    if (found < 0)
        return -1;
    const int pos = from + found;
    const int patternLength = static_cast<int>(strlen(pattern));
    const int replacementLength = static_cast<int>(strlen(replacement));
    if (static_cast<long long>(length) - patternLength + replacementLength + 1 > size)
        return -2;
    char* at = buffer + pos;
    memmove(at + replacementLength, at + patternLength, static_cast<size_t>(length - pos - patternLength) + 1);
    memcpy(at, replacement, static_cast<size_t>(replacementLength));
    return pos;
}

int ExpandMacros(char* text, int size, const MacroValues& values)
{
    const int limit = size < kMacroWorkSize ? size : kMacroWorkSize;
    const int length = static_cast<int>(strlen(text));
    if (length + 1 > limit)
        return 0;

    // Work on a copy so that a refused expansion leaves the text as it was.
    char work[kMacroWorkSize];
    memcpy(work, text, static_cast<size_t>(length) + 1);

    const MacroEntry table[] = {
        {"%MAINDIR%", values.mainDir},
        {"%PROGRAM%", values.programDir},
        {"%OS%", values.windowsDir},
        {"%WINDOWS%", values.windowsDir},
        {"%SYSTEM%", values.systemDir},
        {"%JRE%", "jre.exe"},
        {"%JREW%", "jrew.exe"},
        {"%USERPROGRAM%", values.userProgramDir},
    };
    for (const MacroEntry& entry : table) {
        const char* value = entry.value ? entry.value : "";
        // A value holding its own macro (a destination typed as X:\%MAINDIR%)
        // would be found again forever, so the search goes on behind it.
        const int selfContaining = FindNoCase(value, entry.macro) >= 0;
        const int valueLength = static_cast<int>(strlen(value));
        int from = 0;
        for (;;) {
            const int pos = ReplaceFirstWithin(work, limit, from, entry.macro, value);
            if (pos == -1)
                break;
            if (pos == -2)
                return 0;
            from = selfContaining ? pos + valueLength : 0;
        }
    }
    memcpy(text, work, strlen(work) + 1);
    return 1;
}
