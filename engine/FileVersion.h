// The file version a Win32 program's version resource states (the fixed
// part of its VERSIONINFO), read from the file itself with every offset
// bounded by the file: the installer compares the shared uninstaller in the
// Windows directory with the one its package carries, and either may be
// anything (an older build without the resource, a damaged file).
#pragma once

#include <stdint.h>

// FILEVERSION as one number, the most significant word first (1.2.3.4 is
// 0x0001000200030004). 0 when path is no PE32 program, has no version
// resource, or one that does not lie whole inside the file.
uint64_t ReadFileVersion(const char* path);
