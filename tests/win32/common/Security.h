// What the tests read back of the install log's protection. Wine does not
// enforce access rights, but it keeps and reports them, so they are read
// with GetNamedSecurityInfoA and compared entry by entry; and the check
// value is computed here through CryptoAPI on its own.
#pragma once

#include <windows.h>

#include <string>

namespace gd {

// The entries of an ACL as DaclFact gives them, each after "; ".
std::string AclEntries(const ACL* acl);
// A SID as text (S-1-...), "" for null.
std::string SidText(const void* sid);

// The file's DACL as one text: "protected" or "inherits", then each entry
// as "allow <SID> <mask>" (or "deny ..."), in order, separated by "; ".
// "no DACL" or "unreadable (<error>)" otherwise.
std::string DaclFact(const std::string& path);

// The DACL the installer gives its log: protected; Administrators and
// SYSTEM full control, Users read and execute.
std::string ProtectedLogDacl();

// SHA-256 of bytes as 64 lower-case hex digits ("" when CryptoAPI fails).
std::string Sha256Hex(const std::string& bytes);

}  // namespace gd
