// The project record of a package, read from the package stream, and the
// directories its macros refer to. The wizard holds one of these; keeping it
// apart from the window lets the loader be tested and fuzzed on the host.
#pragma once

#include <stdio.h>
#include <stdint.h>

#include "framework/String.h"
#include "framework/StringArray.h"

// The package and the files written from it are read and written through
// stream buffers of this size: each system call then moves 64 KiB instead of
// the runtime's default 4 KiB, while extraction itself still works in its
// 512-byte pieces.
const size_t kStreamBufferSize = 64 * 1024;

class CProjectRecord
{
public:
    // The loader reads every string into one working buffer. Room, zero byte
    // included, for any string; for a file row's path (behind the row's kind
    // and mode characters); for a parent reference or identifier (behind
    // "OBJECTID=").
    enum { kBufferSize = 512, kRowPathSize = kBufferSize - 2, kIdentifierSize = kBufferSize - 9 };

    CProjectRecord();
    virtual ~CProjectRecord();   // closes m_package

// Package location
    // Opens "install.1" in the current directory, else exePath ("<m_exeName>.exe"),
    // and positions m_package at the package start (through the 4-byte trailer
    // when the file begins with "MZ"). Returns 1 when a package stream is open
    // and the trailer (if any) points inside the file, else 0.
    int OpenPackage(const char* exePath);
    // Takes an already opened stream (host tests, fuzzing); the record owns it.
    // The stream stays where it stands; m_packageEnd becomes its length.
    void AttachPackage(FILE* stream);
    // Positions the attached stream at the package start, as OpenPackage does
    // for the file it opened. Returns 0 when a trailer leaves no room for a
    // record between its offset and the trailer itself.
    int LocatePackage();

// Loading
    // Reads the whole record from m_package's current position. Returns 1 when
    // it is sound: no short read, every length and count within its buffer and
    // the rest of the file, and the stored checksum equal to the running one.
    // Returns 0 otherwise (the caller shows the "damaged" message); the file
    // list and the six object lists are then empty.
    int LoadProject();

// Macro expansion, with m_destDir, m_programFilesDir, m_windowsDir, m_systemDir.
    // Expands in place within size bytes; returns 1 when it fit, else 0 and the
    // text is left unchanged.
    int ReplaceMacro(char* text, int size = 256);

// The record, in stored order
    CString m_product;
    CString m_version;
    CString m_company;
    CString m_copyright;
    int m_showReadme;
    int m_showLicense;
    CString m_destDir;
    int m_installUninstaller;
    int m_askPassword;
    uint32_t m_passwordCheck;
    CString m_runEntryLate;
    CString m_runEntryEarly;

    FILE* m_package;            // owned, "rb"; stands on the first body after LoadProject
    long m_packageEnd;          // file length (bodies are bounded by it)

    CString m_windowsDir;
    CString m_programFilesDir;
    CString m_systemDir;

    CStringArray m_files;
    CStringArray m_objectClasses;
    CStringArray m_objectTitles;
    CStringArray m_objectIds;
    CStringArray m_objectLocations;
    CStringArray m_objectWorkDirs;
    CStringArray m_objectPaths;

private:
    void RemoveAllRows();
};
