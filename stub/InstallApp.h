// CInstallApp: the stub's application object. All the work happens in Run,
// which shows the wizard modally, or, given /S, installs without a window and
// leaves the outcome in the exit code (stub/Unattended.h).
#pragma once

#include "framework/WinApp.h"

struct InstallCommand;

class CInstallApp : public CWinApp
{
public:
    CInstallApp();
    virtual ~CInstallApp();

    virtual int InitInstance();     // 1: the framework goes on to Run
    virtual void Run();

private:
    // Opens the package and installs it as the command asks; the exit code.
    int Install(const InstallCommand& command);
};
