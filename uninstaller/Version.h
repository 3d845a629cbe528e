// The uninstaller's build number, the one place it is set: its version
// resource (zaprem.rc) reads it, and so does the installer's comparison of
// the shared ZAPREM.EXE in the Windows directory with the packaged one
// (engine/FileVersion.h): a build replaces only one no newer than itself.
// Raise it with every change to zaprem that ships (docs/architecture.md).
// Plain #defines, because windres reads this header too.
#pragma once

#define ZAPREM_VERSION_MAJOR    1
#define ZAPREM_VERSION_MINOR    0
#define ZAPREM_VERSION_PATCH    0
#define ZAPREM_VERSION_BUILD    1
