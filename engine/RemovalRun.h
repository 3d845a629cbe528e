// CRemovalRun: one removal of an installation, kept so that a removal killed
// anywhere is finished by starting it again with the same log.
//
// The record of a removal under way is made of two things the installation
// already guards: the log itself, which stays (sealed, so checked again by
// the next start) until every line is undone, and the value
// "RemovalProgress" in the product's Uninstall key, which names the log and
// holds its check value: how many lines are undone, a space and that check
// value, written after every line. The key goes last, after the files, the
// log and the directories (its CreateKey line still takes its step where
// the log has it): until then its UninstallString starts the removal again,
// and that start skips the lines undone and does the rest. Undoing a line a
// second time, right after it was undone, does no harm, so a kill between a
// line and its count costs nothing. A count whose check value is not the
// log's (an installation made since) is none.
//
// Only a log that matches its key's check value is removed so; any other
// (no key names it, or its key has no check value) is deleted first and
// undone in one pass, as it always was.
#pragma once

#include "engine/InstallScope.h"
#include "engine/LogSeal.h"
#include "engine/RemovalStep.h"
#include "framework/String.h"
#include "framework/StringArray.h"

extern const char kRemovalValueName[];    // "RemovalProgress"

class CRemovalRun
{
public:
    CRemovalRun(const CInstallScope& scope, const char* logPath);

    // Reads the log's lines, checked against the seal (ReadCheckedLog), and
    // what an earlier removal of it recorded. When the log is gone but its
    // key still records a removal, only the end is left to do: no lines,
    // *check Matches. Returns 0 when there is nothing to read. May be
    // called again; it starts afresh.
    int Read(LogCheck* check);
    // 1 when an earlier removal of this log was under way.
    int Interrupted() const { return m_interrupted; }
    int GetCount() const { return m_lines.GetSize(); }
    // After Begin: the first line still to undo.
    int GetFirst() const { return m_done; }
    const char* GetLine(int index) const { return m_lines[index]; }

    // Deletes the list of an unattended installation's failures beside the
    // log and starts the record; a log removed in one pass is deleted here.
    void Begin();
    // Carries out the step of the next line (the recording key waits for
    // Finish) and counts it. Returns CarryOutRemovalStep's result (1 for the
    // key that waits). A directory that stays only because a file in it
    // waits for the restart is removed at the restart too (kRemovalAtRestart).
    int Undo(const RemovalStep& step);
    // 1 when something waits for the next restart: the restart finishes the
    // removal.
    int RestartNeeded() const { return m_deferred.GetSize() > 0; }
    // Deletes the log and removes its directory (the removal of which the
    // log was in the way of), then deletes the key: the record goes last.
    void Finish();

    // The installer's start: a removal of product that a kill left half
    // done (its Uninstall key still records it) is finished, as the
    // uninstaller would finish it, without a window. 1 when there was one.
    static int FinishInterrupted(const CInstallScope& scope, const char* product);

private:
    CRemovalRun(const CRemovalRun&) = delete;
    CRemovalRun& operator=(const CRemovalRun&) = delete;

    // Writes the count into the key; flush: to disk before it returns.
    int Record(int flush);
    // The log's directory, its last separator left out when withSeparator
    // is 0, into path (kSystemPathSize bytes); 0 when it does not fit.
    int LogDirectory(char* path, int withSeparator) const;
    // Removes a directory; one that holds a file waiting for the restart is
    // scheduled after it (kRemovalAtRestart).
    int RemoveDirectoryOrDefer(const char* path);

    const CInstallScope& m_scope;  // outlives the run
    const char* m_logPath;
    CStringArray m_lines;
    CStringArray m_deferred;    // what waits for the restart, in order
    LogSealKey m_seal;      // the key that records the removal, and its check value
    int m_recording;        // 0: one pass
    int m_done;             // lines undone; -1: no earlier removal
    int m_interrupted;
};
