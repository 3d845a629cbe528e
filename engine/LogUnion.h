// The install log of a reinstallation or an upgrade: the union of the new
// run's lines and the earlier installation's log, ordered so that one
// removal undoes everything either installation made.
#pragma once

#include "engine/InstallJournal.h"
#include "framework/StringArray.h"

// journal: the new run's entries in the order they were added (the file
// holds them reversed, newest first). earlier: the earlier log's lines in
// file order. Afterwards the journal holds, in file order reversed as
// before: the new entries unchanged, then every earlier line the new run did not write again
// (the same line by the name rule of package/SameName.h), its Application line and empty lines
// left out. A directory (CreateFolder line, a full path or a Programs-menu
// folder) that holds any of those earlier lines then moves to the end,
// deeper directories first, so that the uninstaller removes it after
// everything in it. Without such earlier lines nothing moves: the same
// package installed twice gives exactly the log of one installation.
// Returns the number of earlier lines taken over.
int MergeLogLines(CInstallJournal& journal, const CStringArray& earlier);

// 1 when two directory paths name the same directory as far as the text
// tells, by the name rule (package/SameName.h).
int SameDirectoryText(const char* a, const char* b);
