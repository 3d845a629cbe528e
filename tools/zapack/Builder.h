// Writing a package (install.1) or a self-extracting installer (stub, package,
// 4-byte start-offset trailer) from a checked manifest.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tools/zapack/Manifest.h"
#include "tools/zapack/Signer.h"

namespace zapack {

struct BuildOptions
{
    std::filesystem::path output;
    // Set: write an installer with this stub in front of the package.
    std::optional<std::filesystem::path> stub;
    // Replaces every body's stamp (seconds since 1970, taken as UTC).
    std::optional<int64_t> sourceDateEpoch;
    // Largest output the format can address; tests lower it.
    uint64_t sizeLimit = 0xFFFFFFFFu;
    // Threads that compress file bodies; 0: one per core. The bytes written
    // do not depend on it.
    int threads = 0;
    // Set (installers only): sign the uninstaller before it is packed, then
    // the finished installer.
    std::optional<SignOptions> sign;
    // Called now and then with the counts so far.
    std::function<void(const struct BuildProgress&)> progress;
};

struct BuildProgress
{
    size_t filesDone = 0;
    size_t files = 0;
    uint64_t bytesIn = 0;           // source bytes packed so far
    uint64_t bytesTotal = 0;        // source bytes of every body
    uint64_t bytesOut = 0;          // bytes written
    uint64_t stubBytes = 0;         // of those, the stub's (an installer's first bytes)
    int threads = 0;                // compressing threads
    uint64_t peakBuffered = 0;      // most bytes of pieces held at once
};

// Writes the package to a temporary file beside options.output and renames it
// into place at the end; on failure nothing is left behind and error says why.
// Behind the last body goes the check block; an installer's length is made a
// multiple of 8 (inside the block), so that a signature is appended directly.
// When summary is given it receives the final counts.
bool BuildPackage(const BuildInput& input, const BuildOptions& options, std::string& error,
                  BuildProgress* summary = nullptr);

// Parses SOURCE_DATE_EPOCH (decimal seconds); false when it is not a number.
bool ParseSourceDateEpoch(const char* text, int64_t& seconds);

}  // namespace zapack
