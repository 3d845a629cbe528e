// The package manifest (TOML): what goes into a package, checked and turned
// into a project record plus the list of body sources, ready to write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/zapack/PackageWriter.h"

namespace zapack {

// Everything a build needs, resolved: paths are absolute or relative to the
// current directory, texts are Windows-1252.
struct BuildInput
{
    // A file that becomes a body, with the manifest place that named it.
    struct Source
    {
        std::filesystem::path path;
        std::string where;      // "MANIFEST:LINE: KEY"
    };

    Record record;
    std::optional<Source> readme;
    std::optional<Source> licence;
    bool textIsUtf8 = true;                 // readme and licence encoding
    // The package stores its texts in UTF-8 (and says so in its extension
    // record) rather than in Windows-1252: package_encoding = "utf-8", or
    // "auto" when a text needs a character Windows-1252 has not.
    bool packageUtf8 = false;
    std::vector<Source> fileSources;        // one per row of kind 1, in row order
    std::optional<Source> uninstaller;
    int compression = 9;                    // zlib level, unless lzma
    bool lzma = false;                      // the files as solid LZMA blocks
    uint32_t lzmaBlockSize = 64u << 20;     // inflated bytes per block
    uint32_t lzmaLookback = 64u << 20;      // bytes before a block its encoder reads first (0: none)
    int scope = 0;                          // a PackageScope (package/PackageLayout.h)
    bool scopeField = true;                 // false: the extension record has no scope field
    std::vector<std::string> warnings;

    // [package_manager]: what `zapack manifest` needs beyond the package
    // (UTF-8, as written; empty when not given). The package does not carry it.
    struct PackageManagerKeys
    {
        std::string identifier;         // Publisher.Package
        std::string installerUrl;       // where the installer is downloaded from
        std::string licence;            // the licence's name ("MIT", "Proprietary")
        std::string shortDescription;
        std::string locale;             // of the texts; empty: en-US
    };
    PackageManagerKeys packageManager;
};

struct ManifestOptions
{
    // --uninstaller: carried whatever the manifest says.
    std::optional<std::filesystem::path> uninstaller;
    // The uninstaller `uninstaller = true` stands for.
    std::filesystem::path defaultUninstaller;
};

// Reads and checks a manifest. On failure returns false with one message of
// the form "MANIFEST:LINE: KEY: what is wrong" (LINE when known).
bool LoadManifest(const std::filesystem::path& manifest, const ManifestOptions& options,
                  BuildInput& input, std::string& error);

// Parses a manifest given as text; sources are resolved against baseDir.
// `name` stands for the manifest in messages.
bool LoadManifestText(const std::string& text, const std::string& name, const std::filesystem::path& baseDir,
                      const ManifestOptions& options, BuildInput& input, std::string& error);

}  // namespace zapack
