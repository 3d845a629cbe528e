// The installer's failure texts.
#include "stub/FailureText.h"

#include "framework/PackedText.h"

namespace {

// The suffixes by InstallFailure, one after another: one text, no table of
// pointers.
const char kFailureSuffixes[] =
    "\0"     // NotInstalled: the path alone
    "\0"     // LogNotWritten: the log's path alone
    " (its access rights could not be restricted)\0"
    " (its check value could not be stored)\0"
    " (its check value could not be made: the uninstaller will refuse it)\0"
    " (it is not what was written: the uninstaller will refuse it)";

}  // namespace

const char* FailureSuffix(InstallFailure kind)
{
    return VekPackedText(kFailureSuffixes, static_cast<int>(kind));
}

void AppendFailure(CString& text, InstallFailure kind, const char* path)
{
    text += path;
    text += VekPackedText(kFailureSuffixes, static_cast<int>(kind));
}
