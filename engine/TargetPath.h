// A row's target made a full path before anything is written or logged.
#pragma once

// Takes an expanded target that is not a full path against the destination
// directory destDir (a full path), where the system would take it against
// the current directory; so the log holds only full paths, and a removal
// started elsewhere deletes what was installed:
// - "C:\x" and "\\server\share\x" (either separator) stay as they are;
// - "\x" goes to the destination's drive or share;
// - "C:x" goes below the destination when C: is its drive, else below "C:\";
// - anything else goes below the destination.
// Works in place in a buffer of size bytes; 0 when the result does not fit
// (the text is then unchanged).
int MakeTargetAbsolute(char* target, int size, const char* destDir);
