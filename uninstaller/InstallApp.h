// CInstallApp: the uninstaller's application object. Run does the whole
// removal: confirm, read the install log named by the command line, delete
// it, and undo its lines from the top down behind a progress window. Given
// "/S <log>", it does the same without a question, a window or a pause, and
// tells the outcome through its exit code. A log that the check value of
// its installation's Uninstall key refuses is not acted on (engine/LogSeal.h).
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
