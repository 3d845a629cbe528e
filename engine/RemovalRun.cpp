// One removal, with the record that lets a later start finish it.
#include "engine/RemovalRun.h"

#include <stdlib.h>
#include <string.h>

#include "engine/DiagnosticLog.h"
#include "engine/InstallLog.h"
#include "framework/Ascii.h"
#include "framework/Format.h"
#include "framework/PackedText.h"
#include "platform/Platform.h"

const char kRemovalValueName[] = "RemovalProgress";

CRemovalRun::CRemovalRun(const CInstallScope& scope, const char* logPath)
    : m_scope(scope), m_logPath(logPath), m_recording(0), m_done(-1), m_interrupted(0)
{
}

int CRemovalRun::LogDirectory(char* path, int withSeparator) const
{
    int length = 0;
    for (int i = 0; m_logPath[i] != 0; ++i) {
        if (m_logPath[i] == '\\' || m_logPath[i] == '/' || m_logPath[i] == ':')
            length = i + 1;
    }
    length -= !withSeparator;
    if (length <= 0 || length >= kSystemPathSize)
        return 0;
    memcpy(path, m_logPath, length);
    path[length] = 0;
    return 1;
}

int CRemovalRun::Read(LogCheck* check)
{
    m_lines.RemoveAll();
    // (The check value counts only beside a key.)
    m_seal.key.Empty();
    m_done = -1;
    const int read = ReadCheckedLog(m_logPath, m_lines, check, &m_seal);
    if (read && (*check == LogCheck::Matches || *check == LogCheck::Unchecked) &&
        !m_hashes.Read(m_logPath, m_scope.Root(), *check == LogCheck::Matches ? static_cast<const char*>(m_seal.key) : nullptr))
        *check = LogCheck::Changed;
    // The count an earlier removal recorded, when its check value is the
    // key's. (A log that is read and has that key matches it or is refused.)
    char text[2 * kLogCheckSize];
    const char* space;
    if (!m_seal.key.IsEmpty() &&
        PlatQueryStringValue(m_scope.Root(), m_seal.key, kRemovalValueName, text, sizeof text) &&
        (space = strchr(text, ' ')) != nullptr && VekEqualNoCase(space + 1, m_seal.check))
        m_done = atoi(text);
    m_interrupted = m_done >= 0;
    CDiagnosticLog::Write("install log %s: %d lines, check: %s%s", m_logPath, m_lines.GetSize(),
                          read ? VekPackedText("no check value\0matches its key\0changed\0cannot be checked\0",
                                               static_cast<int>(*check))
                               : "cannot be read",
                          m_interrupted ? ", an earlier removal of it was stopped" : "");
    if (read)
        return 1;
    // The log went at the end of a removal that its key still records.
    *check = LogCheck::Matches;
    return m_interrupted;
}

int CRemovalRun::Record(int flush)
{
    char text[2 * kLogCheckSize];
    VekFormat(text, sizeof text, "%d %s", m_done, static_cast<const char*>(m_seal.check));
    return PlatWriteStringValue(m_scope.Root(), m_seal.key, kRemovalValueName, text, flush);
}

void CRemovalRun::Begin()
{
    // The list of what an unattended installation could not install lies
    // beside the log, and no line names it; its directory could not go.
    char path[kSystemPathSize + 32];
    if (LogDirectory(path, 1)) {
        strcat(path, kFailuresFileName);
        PlatDeleteFile(path);
    }
    if (m_done < 0)
        m_done = 0;
    // Only a log that matched its key's check value has the key.
    m_recording = !m_seal.key.IsEmpty() && Record(0);
    // No record can be kept: the log goes first, as it always did, so that a
    // second start finds nothing to repeat; its hashes are read already.
    if (!m_recording) {
        PlatDeleteFile(m_logPath);
        DeleteHashFile();
    }
}

void CRemovalRun::DeleteHashFile()
{
    char path[kSystemPathSize + 32];
    if (FormatConfigHashPath(m_logPath, path, sizeof path) && PlatFileExists(path))
        PlatDeleteFile(path);
}

int CRemovalRun::RemoveDirectoryOrDefer(const char* path)
{
    if (PlatRemoveDirectory(path))
        return 1;
    const size_t length = strlen(path);
    char within[kSystemPathSize];
    for (int i = 0; i < m_deferred.GetSize(); ++i)
        if (VekEqualNoCase(m_deferred[i], path))
            return kRemovalAtRestart;   // scheduled already
    for (int i = 0; i < m_deferred.GetSize() && length < sizeof within; ++i) {
        const char* waiting = m_deferred[i];
        if (strlen(waiting) <= length || waiting[length] != '\\')
            continue;
        memcpy(within, waiting, length);
        within[length] = 0;
        if (VekEqualNoCase(within, path)) {
            if (!PlatDeleteAtRestart(path))
                return 0;
            // Its parent may wait for it in turn.
            PrepareToAdd(m_deferred);
            m_deferred.Add(path);
            return kRemovalAtRestart;
        }
    }
    return 0;
}

int CRemovalRun::Undo(const RemovalStep& step)
{
    int result = 1;
    char deferred[kPlatPathSize];
    const int hashed = step.action == RemovalAction::Delete && step.kind == LogLine::CopyFile ? m_hashes.FindConfigFile(step.target) : -1;
    const int kept = hashed >= 0 && FileChangedSince(step.target, m_hashes.GetHash(hashed));
    if (kept) {
        PrepareToAdd(m_kept);
        m_kept.Add(step.target);
    } else if (step.action == RemovalAction::RemoveDir && PlatResolvesToItself(step.target)) {
        result = RemoveDirectoryOrDefer(step.target);
    } else if (!(m_recording && step.action == RemovalAction::DeleteKey && VekEqualNoCase(step.target, m_seal.key))) {
        result = CarryOutRemovalStep(step, deferred, m_scope.Root());
        if (result == kRemovalAtRestart) {
            PrepareToAdd(m_deferred);
            m_deferred.Add(deferred);
        }
    }
    const char* line = m_done >= 0 && m_done < m_lines.GetSize() ? static_cast<const char*>(m_lines[m_done]) : "";
    ++m_done;
    // A file given back its name must not be deleted by its CopyFile line
    // again after a power loss: from there on the count must hold.
    if (m_recording)
        Record(step.action == RemovalAction::MoveBack);
    if (step.action == RemovalAction::None)
        CDiagnosticLog::Write("passed over: %s", line);
    else if (kept)
        CDiagnosticLog::Write("kept, changed since the installation: %s", step.target);
    else if (result == kRemovalLeftAlone)
        CDiagnosticLog::Write("left alone, the path leads elsewhere: %s", step.target);
    else if (!result)
        CDiagnosticLog::WriteFailure(step.target);
    else if (result == kRemovalAtRestart)
        CDiagnosticLog::Write("held: deleted at the next restart: %s", step.target);
    else if (step.action == RemovalAction::MoveBack)
        CDiagnosticLog::Write("undone: backup given its name back: %s to %s", step.source, step.target);
    else
        CDiagnosticLog::Write("undone: %s: %s",
                              VekPackedText("file deleted\0directory removed\0key deleted\0\0shared file released\0",
                                            static_cast<int>(step.action) - 1),
                              step.target);
    return result;
}

void CRemovalRun::Finish()
{
    // A log that stays (held open, say) keeps the key and its count, so that
    // the next start does not take it for a log no removal has begun.
    if (!m_recording || (!PlatDeleteFile(m_logPath) && PlatFileExists(m_logPath))) {
        CDiagnosticLog::Write(m_recording ? "the install log stays: its key keeps the count" : "finished");
        return;
    }
    // Its hashes go after it: a stop in between leaves a start that finds
    // the log gone and only this end to do.
    DeleteHashFile();
    // Its directory's CreateFolder line came while the log was in it (and
    // after a start that found the log gone, it is all that is left).
    char path[kSystemPathSize];
    if (LogDirectory(path, 0))
        RemoveDirectoryOrDefer(path);
    PlatDeleteKey(m_scope.Root(), m_seal.key);
    CDiagnosticLog::Write("finished: install log, its directory and the key %s removed",
                          static_cast<const char*>(m_seal.key));
}

int CRemovalRun::FinishInterrupted(const CInstallScope& scope, const char* product)
{
    char key[kSystemPathSize], command[kLogLineSize], directory[kSystemPathSize], text[2 * kLogCheckSize];
    if (!scope.FormatProductKey(product, key, sizeof key) ||
        !PlatQueryStringValue(scope.Root(), key, kRemovalValueName, text, sizeof text) ||
        !PlatQueryStringValue(scope.Root(), key, scope.UninstallCommandValue(0), command, sizeof command))
        return 0;
    const char* log = scope.ParseUninstallCommand(command, 0, directory, sizeof directory);
    if (!log)
        return 0;
    CRemovalRun run(scope, log);
    LogCheck check;
    // A log changed since its seal is not acted on here either.
    if (!run.Read(&check) || check != LogCheck::Matches || !run.Interrupted())
        return 0;
    run.Begin();
    RemovalStep step;
    for (int i = run.GetFirst(); i < run.GetCount(); ++i) {
        PrepareRemovalStep(run.GetLine(i), scope.ProgramsFolder(), &step);
        run.Undo(step);
    }
    run.Finish();
    return 1;
}
