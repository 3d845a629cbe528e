// CInstallSession: one installation, from the package to the log. It opens
// the package and holds its project record (read-only once loaded), the
// engine that installs it in the machine scope, and the readme and licence
// texts read on the way. The installer's application object makes one and
// hands it to the wizard or to the unattended run; neither owns the package.
#pragma once

#include "engine/InstallEngine.h"
#include "framework/String.h"
#include "package/ProjectRecord.h"

class CInstallSession
{
public:
    CInstallSession();

    // Opens the package as CProjectRecord::OpenToFirstBody(exePath) does,
    // reads the record and the two texts, and offers a destination: the
    // record's, or an earlier installation's directory. Returns 1 when the
    // package was found and its record is sound; the stream then stands on
    // the first file body.
    int Open(const char* exePath);
    // Open in two steps, so that the scope can be chosen from the package's
    // extension record (read by the package check) before anything is
    // written: OpenRecord reads the record and the texts; Prepare sets the
    // scope (for the user alone, %PROGRAM% becomes the user's program-files
    // directory), recovers an interrupted run and offers a destination.
    int OpenRecord(const char* exePath);
    void Prepare(const CInstallScope& scope);
    // 1 when Open succeeded and nothing has refused the package since.
    int PackageIsSound() const { return m_packageSound; }
    // What Open found of an interrupted run (CInstallEngine::Recover).
    int Recovered() const { return m_recovered; }
    // 1 when Open finished a removal of the product that was left half done.
    int RemovalFinished() const { return m_removalFinished; }
    void RefusePackage() { m_packageSound = 0; }
    // 1 when Open refused the package because a text of it has no form in
    // the system's code page (a Windows that keeps its ANSI code page).
    int TextsUnshown() const { return m_textsUnshown; }

    CProjectRecord m_record;    // owns the package stream
    CInstallEngine m_engine;    // installs m_record
    CString m_readmeText;       // the text bodies, read with the record
    CString m_licenceText;

private:
    CInstallSession(const CInstallSession&) = delete;
    CInstallSession& operator=(const CInstallSession&) = delete;

public:
    // The package's scope is "either" and nothing chose it yet: the
    // destination page offers the choice.
    int m_scopeChoosable = 0;

private:
    int m_packageSound;
    int m_recovered;
    int m_removalFinished;
    int m_textsUnshown;
};
