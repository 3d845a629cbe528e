// Which scope an installation goes into: what the package declares, what the
// command line asks for, whether the installer runs elevated, and where the
// product is installed already. An earlier installation decides: a
// reinstallation or upgrade stays in the scope it finds (so the list of
// programs never gets a second entry), and a package whose declared scope
// cannot hold it is refused until that installation is removed.
#pragma once

#include <stdint.h>

#include "engine/InstallScope.h"

class CInstallSession;

enum class ScopeVerdict : int
{
    Install,            // into ScopeChoice::kind
    SwitchRefused,      // /ALLUSERS or /CURRENTUSER asks for a scope the package does not allow
    InstalledElsewhere  // the product is installed in the other scope: remove it first
};

struct ScopeChoice
{
    ScopeVerdict verdict;
    CInstallScope::Kind kind;   // the scope to install into; for InstalledElsewhere, the one found
    int choosable;              // either scope, no switch and no earlier installation: the user may choose
};

// declared is the package's PackageScope byte, or -1 when the package has
// none (a package as the record alone describes it: the machine). allUsers
// and currentUser are the two switches (both given count as refused).
ScopeChoice ChooseInstallScope(const char* product, int declared, int allUsers, int currentUser, int elevated);

enum class ScopeEntry : int
{
    Entered,            // the session is prepared in choice->kind: install
    Refused,            // choice->verdict says why; nothing was written
    RanElevated,        // the program ran again with administrator rights; *exitCode is its
    ElevationRefused    // it needed them and did not get them; nothing was written
};

// Before anything is written, for a session whose package was checked (its
// extension record read): chooses the scope, starts the program again on
// commandLine with administrator rights when the machine's scope needs them
// and the process has not, and otherwise prepares the session in that scope
// (CInstallSession::Prepare).
ScopeEntry EnterInstallScope(CInstallSession& session, const char* commandLine, int allUsers, int currentUser,
                             ScopeChoice* choice, uint32_t* exitCode);
