// Lines for the tests of both trees: a CStringArray as a vector (what
// GoogleTest prints and compares), and a text cut into its lines.
#pragma once

#include <string>
#include <vector>

#include "framework/StringArray.h"

namespace testtext {

inline std::vector<std::string> Lines(const CStringArray& lines)
{
    std::vector<std::string> out;
    for (int i = 0; i < lines.GetSize(); ++i)
        out.push_back(static_cast<const char*>(lines[i]));
    return out;
}

// The lines of a text (a log file, a program's output) without their line
// ends, CR LF or LF; a last line without one counts, an empty end does not.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace testtext
