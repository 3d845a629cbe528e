// The fixed buffer sizes the installer, the uninstaller and the package
// builder share. A size counts the zero byte; a limit is the number of
// characters that fit beside it. The framework is the lowest layer, so every
// part of the tree (and the tools and tests) can include this header.
#pragma once

#include <stddef.h>

// Short texts: the password and destination edits take at most this many
// characters, the typed password is read into a buffer of this size, and the
// start-up code keeps the module path in one; so do tooltip texts, window
// class names and the assertion report.
const int kShortTextSize = 128;
const int kShortTextLimit = kShortTextSize - 1;
const int kModulePathSize = kShortTextSize;

// Rows: file rows, expanded paths and texts, the system directories, the
// wizard's page texts, profile strings and status-bar texts pass through
// buffers of this size.
const int kRowBufferSize = 256;
const int kRowLimit = kRowBufferSize - 1;

// A path as the system hands it out (MAX_PATH): temporary files, the
// Programs folder and the shortcuts in it.
const int kSystemPathSize = 260;

// The record loader reads every string of the project record into one
// working buffer of this size.
const int kRecordTextSize = 512;
const int kRecordTextLimit = kRecordTextSize - 1;

// An install-log line is formatted into a buffer of this size; the reader
// takes at most kLogReadLimit - 1 characters of a line at a time.
const int kLogLineSize = 512;
const int kLogReadLimit = kLogLineSize - 1;

// Extraction inflates a compressed body in pieces of this size (input and
// output alike); a stored body is copied through a buffer of kStoredCopySize.
const int kInflatePieceSize = 512;
const int kStoredCopySize = 2048;

// The package and the files written from it are read and written through
// stream buffers of this size: each system call then moves 64 KiB instead of
// the runtime's default 4 KiB, while extraction itself still works in its
// 512-byte pieces.
const size_t kStreamBufferSize = 64 * 1024;
