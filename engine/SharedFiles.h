// The system's counts of shared files: a file several products install (a
// runtime library, common data) is counted once for each product that
// installed it, as a REG_DWORD named by the file's full path in the SharedDLLs
// key beside the Uninstall key, and it is removed only when its count comes
// back to zero. These are the counts that other installers keep as well.
#pragma once

#include <stdint.h>

#include "platform/Platform.h"

// Below the root of the installation's scope (the machine's, or the user's
// own key for an installation of the user's).
extern const char kSharedFilesKey[];   // "SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs"

// Counts one more product for the file at path and returns the new count. A
// file that was there already with no count was put there by something that
// did not count it: that use counts as one as well, so the file outlives our
// removal. 0 when the count could not be written.
uint32_t AddSharedFileUse(PlatRoot root, const char* path, int existedBefore);

// Counts one product less. Returns 1 when no product uses the file any more:
// its value is deleted, and the file may go. 0 when it stays: other products
// still count it, or there is no count for it at all (nothing tells whether
// another product needs it), or the count cannot be written.
int ReleaseSharedFileUse(PlatRoot root, const char* path);
