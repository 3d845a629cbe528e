// Start-menu folders and program shortcuts in the Programs folder of the
// install scope.
#pragma once

class CInstallScope;

// 1 when cls names the folder class "WPFolder" (ASCII case ignored).
int IsFolderClass(const char* cls);

// Makes one program object real. A folder becomes the directory
// <Programs>\<title> (its location is not used); anything else becomes the
// shortcut <Programs>\<location>\<title>.lnk to path, with the location
// directory created first and the icon taken from path only when path
// contains ".exe". Returns 1 when the folder exists or the shortcut was
// saved; 0 when the Programs folder is unknown, a path would not fit 259
// characters (nothing is made then), or the system refused.
int CreateProgramObject(const CInstallScope& scope, const char* cls, const char* title, const char* path, const char* arguments,
                        const char* workDir, const char* location);
