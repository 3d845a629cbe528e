// Text search and replacement ignoring the case of ASCII letters, and the
// expansion of the package's directory macros.
#pragma once

// Position of the first occurrence of pattern in text, or -1. An empty
// pattern is never found.
int FindNoCase(const char* text, const char* pattern);

// 1 when text begins with prefix, ASCII letters compared without case.
int StartsWithNoCase(const char* text, const char* prefix);

// Replaces the first occurrence of pattern in buffer by replacement, in place.
// Returns the position where the replacement begins, or -1 when the pattern
// does not occur. The caller guarantees the room.
int ReplaceFirst(char* buffer, const char* pattern, const char* replacement);

// Bounded form: as ReplaceFirst, searching from position `from`, within a
// buffer of `size` bytes. Returns -2 (buffer unchanged) when the result would
// not fit.
int ReplaceFirstWithin(char* buffer, int size, int from, const char* pattern, const char* replacement);

// Values of the eight macros, in table order of expansion.
struct MacroValues
{
    const char* mainDir;       // %MAINDIR%
    const char* programDir;    // %PROGRAM%
    const char* windowsDir;    // %OS% and %WINDOWS%
    const char* systemDir;     // %SYSTEM%
    const char* userProgramDir;    // %USERPROGRAM%: the user's own program files; null: empty
};

// The macros ExpandMacros knows, as a package writes them; letters compare
// without their ASCII case.
const int kMacroCount = 8;
extern const char* const kMacroNames[kMacroCount];

// Expands every macro in text (a buffer of `size` bytes). Returns 1 when the
// whole expansion fit; otherwise 0 and the text is left unchanged.
int ExpandMacros(char* text, int size, const MacroValues& values);
