// CInstallApp: the uninstaller's application object. Run does the whole
// removal: confirm, read the install log named by the command line, keep
// it under a working name while its lines are undone from the top down
// behind a progress window, and finish a removal of it that an earlier start
// left half done (engine/RemovalRun.h). Given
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
