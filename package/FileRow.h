// The file list: an entry as the package stores it (a kind, and for a file an
// overwrite mode), and the row the project record makes of it (a kind
// character, a mode character, then the path). The package reader, the
// engine and the package builder agree on these.
#pragma once

#include <stdint.h>

// Stored entry kinds. Only a file has a mode and a body.
const int32_t kEntryKindFolder = 0;
const int32_t kEntryKindFile = 1;

// Stored overwrite modes of a file entry; any other value is carried as unknown.
const int32_t kEntryModeAlways = 0;         // written over whatever is there
const int32_t kEntryModeIfNewer = 1;        // only over an older file
const int32_t kEntryModeUnlessOlder = 2;    // unless the existing file is newer
const int32_t kEntryModeBackup = 3;         // the existing file keeps a backup name

// Character 0 of a row. The digits are swapped against the stored kinds.
const char kRowKindFile = '0';
const char kRowKindFolder = '1';
// Character 1 of a file row: the stored mode as a digit.
const char kRowModeAlways = '0' + kEntryModeAlways;
const char kRowModeIfNewer = '0' + kEntryModeIfNewer;
const char kRowModeUnlessOlder = '0' + kEntryModeUnlessOlder;
const char kRowModeBackup = '0' + kEntryModeBackup;
// Either character of a row whose kind or mode is unknown (or that has none).
const char kRowUnknown = ' ';
// Where a row's path begins.
const int kRowPathStart = 2;

// The path of a row; empty when the row is shorter than its two characters.
inline const char* RowPath(const char* row)
{
    return row[0] != 0 && row[1] != 0 ? row + kRowPathStart : "";
}
