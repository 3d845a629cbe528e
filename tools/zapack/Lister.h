// zapack list: prints a package's record and bodies, recomputes the record's
// checksum and inflates every compressed body to check it.
#pragma once

#include <stdio.h>

#include <string>

namespace zapack {

// Lists the package in path (a bare package or an installer with a trailer)
// to out. Returns 0 when it is sound; otherwise writes one line naming the
// byte offset of the damage to err and returns 1.
int ListPackage(const std::string& path, FILE* out, FILE* err);

}  // namespace zapack
