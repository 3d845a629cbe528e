// The project record of a package, read from its package stream, and the
// directories its macros refer to. The wizard holds one of these; keeping it
// apart from the window lets the loader be tested and fuzzed on the host.
#pragma once

#include <stdio.h>
#include <stdint.h>

#include "framework/Limits.h"
#include "framework/String.h"
#include "framework/StringArray.h"
#include "package/PackageStream.h"

class CProjectRecord
{
public:
    // The loader reads every string into one working buffer. Room, zero byte
    // included, for any string; for a file row's path (behind the row's kind
    // and mode characters); for a parent reference or identifier (behind
    // "OBJECTID=").
    enum { kBufferSize = kRecordTextSize, kRowPathSize = kBufferSize - 2, kIdentifierSize = kBufferSize - 9 };

    CProjectRecord();
    virtual ~CProjectRecord();

// Loading
    // Reads the whole record from m_stream's current position. Returns 1 when
    // it is sound: no short read, every length and count within its buffer and
    // the rest of the file, and the stored checksum equal to the running one.
    // Returns 0 otherwise (the caller shows the "damaged" message); the file
    // list and the six object lists are then empty.
    int LoadProject();

// From the package file to its first file body
    // The one road every reader of a package takes: opens the package
    // (m_stream.Open(exePath); a null exePath: locates the stream that
    // m_stream.Attach gave instead), records the Windows, system and
    // program-files directories through the platform layer, loads the record
    // and reads the readme and licence text bodies that m_showReadme and
    // m_showLicense announce, in that order: into *readme and *licence, or
    // past the body when the pointer is null. Returns 1 when the package was
    // found and its record is sound; m_stream then stands on the first file
    // body. Returns 0 otherwise, and no body has been read.
    int OpenToFirstBody(const char* exePath, CString* readme, CString* licence);

// Texts
    // Brings the record's texts and the two bodies (when given) from the
    // package's encoding (kTextCp1252, kTextUtf8) into the one the run
    // uses: UTF-8 where the programs run in UTF-8, the system's code page
    // on an older Windows (where a Windows-1252 package stays as it is
    // stored, as it always was). The destination is expanded again. Returns
    // 1 when every text came through; 0 when a UTF-8 package's record holds
    // a text that is not UTF-8 (damage); -1 when a text has no form in the
    // system's code page. Bodies that are not UTF-8 are shown as they are.
    int DecodeTexts(int encoding, CString* readme, CString* licence);
    // The package's encoding, as DecodeTexts was given it.
    int m_textEncoding;

// Macro expansion, with mainDir for %MAINDIR% (the destination, which the
// installation holds) and m_programFilesDir, m_windowsDir, m_systemDir.
    // Expands in place within size bytes; returns 1 when it fit, else 0 and the
    // text is left unchanged.
    int ReplaceMacro(char* text, int size, const char* mainDir) const;

// The record, in stored order
    CString m_product;
    CString m_version;
    CString m_company;
    CString m_copyright;
    int m_showReadme;
    int m_showLicense;
    CString m_destDir;          // as stored, its macros expanded (%MAINDIR%: empty)
    int m_installUninstaller;
    int m_askPassword;
    uint32_t m_passwordCheck;
    CString m_runEntryLate;
    CString m_runEntryEarly;
    CString m_storedDestDir;    // the destination as stored, before expansion (DecodeTexts, UseUserProgramFiles)

    // The open package; stands on the first body after LoadProject.
    CPackageStream m_stream;

    CString m_windowsDir;
    CString m_programFilesDir;
    CString m_systemDir;
    CString m_userProgramFilesDir;  // %USERPROGRAM%

    CString m_machineProgramFilesDir;   // %PROGRAM% of the machine's scope

    // An installation for the user alone (user nonzero): %PROGRAM% is the
    // user's own program-files directory, and the destination is expanded
    // again with it; for the machine, the machine's again.
    void UseUserProgramFiles(int user = 1);

    CStringArray m_files;
    CStringArray m_objectClasses;
    CStringArray m_objectTitles;
    CStringArray m_objectIds;
    CStringArray m_objectLocations;
    CStringArray m_objectWorkDirs;
    CStringArray m_objectPaths;

private:
    void RemoveAllRows();
    // The next text body into *text, or past it when text is null.
    void TakeTextBody(CString* text);
};
