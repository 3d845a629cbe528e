// Whole files read and written in one call, through stdio in binary mode, for
// the tests of both trees (host and Wine).
#pragma once

#include <stddef.h>
#include <stdio.h>

#include <string>

namespace testfile {

// Reads the whole file into *bytes. False when it cannot be opened or read,
// or holds more than limit bytes (a device may read for ever); *bytes then
// keeps what was read.
inline bool ReadFileBytes(const std::string& path, std::string* bytes, size_t limit = (size_t)-1)
{
    bytes->clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char chunk[65536];
    size_t n;
    while (bytes->size() <= limit && (n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->append(chunk, n);
    const bool ok = !ferror(f) && bytes->size() <= limit;
    fclose(f);
    return ok;
}

// The file's bytes, or `missing` when it cannot be read.
inline std::string FileBytes(const std::string& path, const std::string& missing = "(missing)")
{
    std::string bytes;
    return ReadFileBytes(path, &bytes) ? bytes : missing;
}

// Makes the file hold exactly bytes.
inline bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}

}  // namespace testfile
