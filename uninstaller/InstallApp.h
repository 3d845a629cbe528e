// CInstallApp: the uninstaller's application object. Run does the whole
// removal: confirm, read the install log named by the command line, delete
// it, and undo its lines from the top down behind a progress window.
#pragma once

#include "framework/WinApp.h"

class CInstallApp : public CWinApp
{
public:
    CInstallApp();
    virtual ~CInstallApp();

    virtual int InitInstance();     // 1: the framework goes on to Run
    virtual void Run();
};
