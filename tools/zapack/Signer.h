// Signing installers and the uninstaller they carry, with osslsigncode.
#pragma once

#include <filesystem>
#include <string>

namespace zapack {

struct SignOptions
{
    std::filesystem::path pkcs12;   // certificate and key
    std::string password;           // of the PKCS#12 file; never put on a command line
    std::string timestampUrl;       // RFC 3161 time-stamping server; empty: none
    std::string tool = "osslsigncode";
};

// Signs the program `in` into `out` (a new file; in stays as it is). The
// password reaches the tool through a pipe. False with error set when the
// tool cannot be run or fails.
bool SignProgram(const SignOptions& options, const std::filesystem::path& in, const std::filesystem::path& out,
                 std::string& error);

// Reads a password file: its first line, without the line end.
bool ReadPasswordFile(const std::filesystem::path& path, std::string& password, std::string& error);

}  // namespace zapack
