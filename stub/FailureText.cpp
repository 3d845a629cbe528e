// The installer's failure texts.
#include "stub/FailureText.h"

#include "framework/Format.h"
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
    // The kind's number is the position of its suffix in the packed text, so the order of
    // InstallFailure and the order of the suffixes must change together.
    return VekPackedText(kFailureSuffixes, static_cast<int>(kind));
}

// Adds to whatever text already holds, so a caller can build a list by repeated calls.
void AppendFailure(CString& text, InstallFailure kind, const char* path)
{
    text += path;
    text += VekPackedText(kFailureSuffixes, static_cast<int>(kind));
}

void FormatRollback(const CInstallEngine& engine, char* text, int size)
{
    if (engine.m_runFailure == RunFailure::NoSpace) {
        // The size is rounded up to whole MiB, so the figure is never too low: 1048577 bytes show
        // as 2, not 1.
        VekFormat(text, size, "There is not enough free space for the installation on the drive of \"%s\" "
                  "(about %u MiB are needed). Nothing was changed.", static_cast<const char*>(engine.m_destDir),
                  static_cast<unsigned>((engine.m_spaceNeeded + (1u << 20) - 1) >> 20));
        return;
    }
    if (engine.m_runFailure == RunFailure::Cancelled) {
        VekFormat(text, size, "The installation was cancelled. Nothing was changed.");
        return;
    }
    // Indexed by the number of RunFailure. A new value needs its text at the same position here,
    // or a return of its own above.
    static const char* const kWhat[] = {
        "", "", "the rollback journal could not be written", "a file could not be written whole (the disk may be full)",
        "the install log could not be written", "the uninstall key could not be written",
        "files it replaces are in use"};
    // Only the last failure in the journal is named, in parentheses. With none, all three parts
    // are empty and the sentence ends after the reason.
    const int count = engine.m_journal.GetFailureCount();
    VekFormat(text, size, "The installation could not be completed: %s%s%s%s. It was rolled back: nothing was changed.",
              kWhat[static_cast<int>(engine.m_runFailure)], count > 0 ? " (" : "",
              count > 0 ? engine.m_journal.GetFailurePath(count - 1) : "", count > 0 ? ")" : "");
}

void FormatRecovery(const char* product, int recovered, char* text, int size)
{
    // Every value but kRecoveredRemoval and 2 reads as rolled back, even 0, so the caller must
    // skip 0 as CInstallApp::Install does.
    VekFormat(text, size, recovered == kRecoveredRemoval ? "An interrupted removal of %s was finished."
                          : recovered == 2               ? "An interrupted installation of %s was finished."
                                                         : "An interrupted installation of %s was rolled back.",
              product);
}
