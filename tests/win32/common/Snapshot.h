// What an installation writes, taken as a snapshot of the places it writes
// to, so that two states of the machine can be compared entry by entry: the
// Program Files and Programs folders (every directory, file and shortcut),
// the names in the Windows directory, and the Uninstall key tree.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gd {

extern const char kUninstallKey[];   // SOFTWARE\...\CurrentVersion\Uninstall below HKLM

// Entry ("dir   <path>", "file  <path>", "win   <name>", "key   <key>",
// "value <key> : <name>") to what it holds: a file's size and hash and its
// stamp, a shortcut's fields, a registry value's type and data.
typedef std::map<std::string, std::string> Snapshot;

std::string ProductKey(const std::string& product);   // the product's Uninstall key
std::string Lower(std::string s);   // ASCII letters only

Snapshot TakeSnapshot();
// One line per difference: "+" added, "-" gone, "~" changed (with both values).
std::vector<std::string> Diff(const Snapshot& before, const Snapshot& after);
// What a removal leaves on purpose when the package carried an uninstaller:
// the uninstaller in the Windows directory and the parent Uninstall key;
// sorted, as Diff's lines of additions are.
std::vector<std::string> LeftOnPurpose(const Snapshot& before, bool uninstaller = true);
// The lines, indented, one per line: for failure messages.
std::string Lines(const std::vector<std::string>& lines);

}  // namespace gd
