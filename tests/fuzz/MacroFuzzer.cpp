// Fuzz target: macro expansion and the case-insensitive search and
// replacement under it, on arbitrary rows and arbitrary directory values.
//
// The bytes are split at line feeds into up to five texts (each cut at its
// first zero byte): the row, then the values of %MAINDIR%, %PROGRAM%, %OS% and
// %WINDOWS%, and %SYSTEM%; missing values are the usual directories. Every
// call works on a heap buffer of exactly the size it is given, and its result
// is compared with a plain model of the same rules written with std::string.
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/Limits.h"
#include "package/Macro.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// ExpandMacros works on at most this many bytes, zero included.
const int kMacroWorkSize = 1024;

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Position of the first match at or after from, ignoring ASCII case; -1.
int Find(const std::string& text, const std::string& pattern, size_t from = 0)
{
    if (pattern.empty() || pattern.size() > text.size())
        return -1;
    for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && UpperAscii(text[i + k]) == UpperAscii(pattern[k]))
            ++k;
        if (k == pattern.size())
            return static_cast<int>(i);
    }
    return -1;
}

// The expansion rules: macros in table order, each replaced until it no
// longer occurs, the search starting again at the beginning, except behind
// the inserted value when the value holds its own macro. Refused (false)
// when the text or any step of it needs more than limit bytes.
bool Expand(const std::string& text, int size, const std::vector<std::string>& values, std::string* out)
{
    const int limit = size < kMacroWorkSize ? size : kMacroWorkSize;
    if (static_cast<int>(text.size()) + 1 > limit)
        return false;
    const char* macros[] = {"%MAINDIR%", "%PROGRAM%", "%OS%", "%WINDOWS%", "%SYSTEM%", "%JRE%", "%JREW%", "%USERPROGRAM%"};
    const std::string table[] = {values[0], values[1], values[2], values[2], values[3], "jre.exe", "jrew.exe", values[1] + "\\U"};
    std::string work = text;
    for (int m = 0; m < 7; ++m) {
        const std::string macro = macros[m];
        const std::string& value = table[m];
        const bool selfContaining = Find(value, macro) >= 0;
        size_t from = 0;
        for (;;) {
            const int pos = Find(work, macro, from);
            if (pos < 0)
                break;
            if (work.size() - macro.size() + value.size() + 1 > static_cast<size_t>(limit))
                return false;
            work.replace(static_cast<size_t>(pos), macro.size(), value);
            from = selfContaining ? static_cast<size_t>(pos) + value.size() : 0;
        }
    }
    *out = work;
    return true;
}

// A heap buffer of exactly size bytes holding text.
std::unique_ptr<char[]> Buffer(const std::string& text, size_t size)
{
    std::unique_ptr<char[]> buffer(new char[size]);
    memcpy(buffer.get(), text.c_str(), text.size() + 1);
    return buffer;
}

void CheckReplaceFirst(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    const int expected = Find(text, pattern);
    FUZZ_CHECK(FindNoCase(text.c_str(), pattern.c_str()) == expected);

    // Room for the text while the match is closed and the gap opened.
    size_t room = text.size();
    std::string replaced = text;
    if (expected >= 0) {
        replaced.replace(static_cast<size_t>(expected), pattern.size(), replacement);
        room = std::max(room, replaced.size());
    }
    std::unique_ptr<char[]> buffer = Buffer(text, room + 1);
    FUZZ_CHECK(ReplaceFirst(buffer.get(), pattern.c_str(), replacement.c_str()) == expected);
    FUZZ_CHECK(replaced == buffer.get());
}

void CheckReplaceFirstWithin(const std::string& text, const std::string& pattern, const std::string& replacement,
                             int size, int from)
{
    int expected = -1;
    std::string replaced = text;
    if (from >= 0 && from <= static_cast<int>(text.size())) {
        expected = Find(text, pattern, static_cast<size_t>(from));
        if (expected >= 0) {
            if (text.size() - pattern.size() + replacement.size() + 1 > static_cast<size_t>(size))
                expected = -2;
            else
                replaced.replace(static_cast<size_t>(expected), pattern.size(), replacement);
        }
    }
    std::unique_ptr<char[]> buffer = Buffer(text, static_cast<size_t>(size));
    FUZZ_CHECK(ReplaceFirstWithin(buffer.get(), size, from, pattern.c_str(), replacement.c_str()) == expected);
    FUZZ_CHECK(replaced == buffer.get());
}

void CheckExpand(const std::string& text, int size, const std::vector<std::string>& values)
{
    std::string expected;
    const bool fits = Expand(text, size, values, &expected);
    MacroValues macroValues;
    macroValues.mainDir = values[0].c_str();
    macroValues.programDir = values[1].c_str();
    macroValues.windowsDir = values[2].c_str();
    macroValues.systemDir = values[3].c_str();
    const std::string userProgramDir = values[1] + "\\U";
    macroValues.userProgramDir = userProgramDir.c_str();
    std::unique_ptr<char[]> buffer = Buffer(text, static_cast<size_t>(size));
    FUZZ_CHECK(ExpandMacros(buffer.get(), size, macroValues) == (fits ? 1 : 0));
    // A refused expansion leaves the text as it was.
    FUZZ_CHECK((fits ? expected : text) == buffer.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> pieces;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (pieces.size() < 5) {
        const char* line = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = line ? line : end;
        std::string piece(p, static_cast<size_t>(stop - p));
        pieces.push_back(piece.substr(0, strlen(piece.c_str())));
        if (!line)
            break;
        p = line + 1;
    }
    const std::string& text = pieces[0];
    const char* defaults[] = {"C:\\MyApp", "C:\\Program Files", "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"};
    std::vector<std::string> values;
    for (int i = 0; i < 4; ++i)
        values.push_back(pieces.size() > static_cast<size_t>(i + 1) ? pieces[i + 1] : defaults[i]);

    // The callers' buffers (a row and the record loader's), one just large
    // enough for the text, and one beyond the expansion's own working size.
    const int tight = static_cast<int>(text.size()) + 1;
    for (int bufferSize : {tight, kRowBufferSize, kRecordTextSize, 2048}) {
        if (bufferSize >= tight)
            CheckExpand(text, bufferSize, values);
    }

    // Search and replacement with the second and third texts as pattern and
    // replacement.
    const std::string& pattern = values[0];
    const std::string& replacement = values[1];
    CheckReplaceFirst(text, pattern, replacement);
    const int found = Find(text, pattern);
    const int exact = static_cast<int>(text.size() - std::min(pattern.size(), text.size()) + replacement.size()) + 1;
    for (int bufferSize : {tight, exact, kRowBufferSize}) {
        if (bufferSize < tight)
            continue;
        for (int from : {0, found + 1, static_cast<int>(text.size()), static_cast<int>(text.size()) + 1})
            CheckReplaceFirstWithin(text, pattern, replacement, bufferSize, from);
    }
    return 0;
}
