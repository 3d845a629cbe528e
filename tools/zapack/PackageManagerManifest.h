// `zapack manifest`: the Windows package manager's manifests of an installer
// built from a package manifest, as three YAML files of its multi-file form
// (schema 1.10.0): <id>.yaml (version), <id>.installer.yaml and
// <id>.locale.<locale>.yaml (defaultLocale).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/zapack/Manifest.h"

namespace zapack {

extern const char kPackageManagerSchemaVersion[];   // "1.10.0"

// Writes the three files into directory (made when missing) for the built
// installer, the keys given on the command line (non-empty ones) taking the
// place of the package manifest's [package_manager]. Refuses, writing
// nothing, when a key the package manager requires is missing or malformed
// (identifier, installer_url, licence, short_description; version and
// company from the package manifest), or the installer cannot be read.
// written gets the paths in the order above.
bool WritePackageManagerManifests(const BuildInput& input, BuildInput::PackageManagerKeys given,
                                  const std::filesystem::path& installer, const std::filesystem::path& directory,
                                  std::vector<std::filesystem::path>& written, std::string& error);

}  // namespace zapack
