// The installer's failure texts.
#include "stub/FailureText.h"

const char* const kFailureSuffixes[kInstallFailureKinds] = {
    "",     // NotInstalled: the path alone
    "",     // LogNotWritten: the log's path alone
    " (its access rights could not be restricted)",
    " (its check value could not be stored)",
    " (its check value could not be made: the uninstaller will refuse it)",
    " (it is not what was written: the uninstaller will refuse it)",
};

void AppendFailure(CString& text, InstallFailure kind, const char* path)
{
    text += path;
    text += kFailureSuffixes[static_cast<int>(kind)];
}
