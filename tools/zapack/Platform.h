// The few operating-system calls zapack needs that differ between Linux and
// Windows: paths are wide on Windows, rename does not replace there, and
// there is no fnmatch.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <filesystem>
#include <string>

namespace zapack {

FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// Renames from to to, replacing a file that has the name already.
bool RenameOver(const std::string& from, const std::filesystem::path& to);

// Moves a stream to a byte offset that may lie past 2 GiB.
bool SeekTo(FILE* stream, uint64_t offset);

bool IsTerminal(FILE* stream);

// A shell pattern (* ? [set] [!set]) against a name; a leading '.' must be
// matched by a '.' in the pattern.
bool MatchesPattern(const std::string& pattern, const std::string& name);

#ifdef _WIN32
// The directory of the running program, where stub.exe and zaprem.exe lie by
// default. Empty when it cannot be told.
std::filesystem::path ProgramDirectory();
#endif

}  // namespace zapack
