/*
 * Merges the command line's keys with the package file's, checks them, and renders a built
 * installer's metadata as three YAML texts that are then written to disk.
 * WritePackageManagerManifests drives it in a fixed order: merge, checks, hash of the installer,
 * composing in memory, and only then the directory and the files. A failed check therefore leaves
 * the disk untouched. Texts taken from the keys or the record go through Quoted, so they cannot
 * break the YAML structure, while fixed words, exit codes and the hash are written bare.
 */
#include "tools/zapack/PackageManagerManifest.h"

#include <stdio.h>

#include <fstream>
#include <sstream>

#include "package/PackageLayout.h"
#include "platform/Platform.h"
#include "tools/zapack/Text.h"

namespace fs = std::filesystem;

namespace zapack {

// Used both for the schema named in the files' header lines and for ManifestVersion, so the two
// cannot disagree. A const at namespace scope would be local to this file; the extern declaration
// in the header makes it visible to others.
const char kPackageManagerSchemaVersion[] = "1.10.0";

namespace {

// The installer's exit codes other than 0, as the package manager reads them
// (docs/unattended.md, "Exit codes"). 3 installed the package (some items
// failed and are listed), so it counts as a success.
const struct
{
    int code;
    const char* response;
} kReturnCodes[] = {
    {1, "contactSupport"},          // package missing or damaged
    {2, "invalidParameter"},        // password missing or wrong
    {4, "invalidParameter"},        // bad command line
    {5, "invalidParameter"},        // destination unusable
    {6, "contactSupport"},          // failed and rolled back
    {7, "diskFull"},
    {8, "fileInUse"},
    {9, "rebootRequiredToFinish"},
    {10, "cancelledByUser"},
    {11, "cancelledByUser"},        // elevation refused
    {12, "downgrade"},
    {13, "alreadyInstalled"},       // installed in the other scope
};
// These codes go to InstallerSuccessCodes, those above to ExpectedReturnCodes. The two lists share
// no code, and 0 is in neither.
const int kSuccessCodes[] = {3};

// A YAML double-quoted scalar: every text is written so, whatever it holds.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    // Unsigned on purpose: with a signed char, UTF-8 bytes from 0x80 up would be negative, pass
    // the test for control characters and be escaped one by one.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            // Holds the four characters of an escape and the terminator: a line feed becomes \x0a.
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The identifier's form: two to eight parts joined by dots, each of 1 to 32
// characters none of which is a space, a control character or one of \ / : * ? " < > |.
bool IsIdentifier(const std::string& id)
{
    if (id.size() > 128)
        return false;
    int parts = 0;
    size_t length = 0;
    // Goes one step past the end and treats it as a dot, so the last part is closed by the same
    // code as the others. For "ab.cde" the dot at 2 closes a part of length 2 and the imagined one
    // at 6 a part of length 3, giving two parts.
    for (size_t i = 0; i <= id.size(); ++i) {
        const unsigned char c = i < id.size() ? static_cast<unsigned char>(id[i]) : '.';
        if (c == '.') {
            // A length of 0 means a leading, trailing or doubled dot, or an empty identifier.
            if (length == 0 || length > 32)
                return false;
            ++parts;
            length = 0;
        } else if (c <= 0x20 || c == 0x7f || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) {
            return false;
        } else {
            ++length;
        }
    }
    return parts >= 2 && parts <= 8;
}

bool IsUrl(const std::string& url)
{
    const std::string lower = url.substr(0, 8);
    std::string l;
    for (char c : lower)
        l += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return (l.rfind("https://", 0) == 0 && url.size() > 8) || (l.rfind("http://", 0) == 0 && url.size() > 7);
}

// Gives the digest as upper-case hex, two digits a byte. hex is left as it was when the file
// cannot be opened or hashed.
bool Sha256OfFile(const fs::path& path, std::string& hex)
{
    FILE* file = fopen(path.string().c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char digest[kPlatSha256Size];
    const int hashed = PlatHashStream(file, digest);
    // Closed before the result is looked at, so the failing path does not leak the stream.
    fclose(file);
    if (!hashed)
        return false;
    // Each snprintf writes two digits and a terminator; the next one overwrites that terminator,
    // and the last one needs the extra byte.
    char text[2 * kPlatSha256Size + 1];
    for (int i = 0; i < kPlatSha256Size; ++i)
        snprintf(text + 2 * i, 3, "%02X", digest[i]);
    hex = text;
    return true;
}

// kind must be the same word as the ManifestType the caller writes further down, since it selects
// the schema an editor checks the file against: "version" ends in version.1.10.0.schema.json.
std::string Header(const char* kind)
{
    return std::string("# Written by zapack manifest.\n# yaml-language-server: $schema=https://aka.ms/winget-manifest.") +
           kind + "." + kPackageManagerSchemaVersion + ".schema.json\n\n";
}

}  // namespace

// given is a copy because the merge below fills its empty keys in place. On failure error holds
// the reason.
bool WritePackageManagerManifests(const BuildInput& input, BuildInput::PackageManagerKeys given,
                                  const fs::path& installer, const fs::path& directory,
                                  std::vector<fs::path>& written, std::string& error)
{
    const BuildInput::PackageManagerKeys& file = input.packageManager;
    auto pick = [](std::string& value, const std::string& fromFile) {
        if (value.empty())
            value = fromFile;
    };
    pick(given.identifier, file.identifier);
    pick(given.installerUrl, file.installerUrl);
    pick(given.licence, file.licence);
    pick(given.shortDescription, file.shortDescription);
    pick(given.locale, file.locale);
    // Must come after the package file's locale: pick fills only empty values, so en-US applies
    // when neither source names one.
    pick(given.locale, "en-US");

    const Record& r = input.record;
    // The record's texts as stored: UTF-8 already in a UTF-8 package.
    auto utf8 = [&](const std::string& text) { return input.packageUtf8 ? text : Cp1252ToUtf8(text); };
    const std::string product = utf8(r.product);
    const std::string version = utf8(r.version);
    const std::string company = utf8(r.company);
    const struct
    {
        const std::string& value;
        const char* what;
    } required[] = {
        {given.identifier, "the package identifier (package_manager.identifier or --identifier)"},
        {given.installerUrl, "the installer's download address (package_manager.installer_url or --installer-url)"},
        {given.licence, "the licence's name (package_manager.licence or --licence)"},
        {given.shortDescription, "a short description (package_manager.short_description or --short-description)"},
        {version, "the product's version (version in the package manifest)"},
        {company, "the publisher (company in the package manifest)"},
    };
    // Stops at the first empty value, so one missing key is reported per run, in the table's
    // order.
    for (const auto& key : required) {
        if (key.value.empty()) {
            error = std::string("no manifest written: missing ") + key.what;
            return false;
        }
    }
    // The identifier also starts the three file names, so path separators and other characters a
    // Windows file name cannot hold have to be stopped here.
    if (!IsIdentifier(given.identifier)) {
        error = "no manifest written: the identifier \"" + given.identifier +
                "\" is not of the form Publisher.Package (2 to 8 parts of 1 to 32 characters, no spaces)";
        return false;
    }
    if (!IsUrl(given.installerUrl)) {
        error = "no manifest written: the download address \"" + given.installerUrl + "\" is no http:// or https:// URL";
        return false;
    }
    // The locale becomes part of a file name too. It cannot be empty at this point because of the
    // default above.
    if (given.locale.size() > 20 ||
        given.locale.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") !=
            std::string::npos) {
        error = "no manifest written: the locale \"" + given.locale + "\" is no language tag such as en-US";
        return false;
    }
    // Reads the whole installer, so it follows the cheap checks. The hash fits only these exact
    // bytes: an installer changed afterwards needs new manifests.
    std::string sha256;
    if (!Sha256OfFile(installer, sha256)) {
        error = installer.string() + ": cannot be read";
        return false;
    }

    // The package manager joins the three files by identifier and version, so both lines come from
    // one string.
    const std::string common = "PackageIdentifier: " + Quoted(given.identifier) + "\n" +
                               "PackageVersion: " + Quoted(version) + "\n";
    const std::string tail = std::string("ManifestVersion: ") + kPackageManagerSchemaVersion + "\n";

    std::ostringstream versionYaml;
    versionYaml << Header("version") << common << "DefaultLocale: " << Quoted(given.locale) << "\n"
                << "ManifestType: version\n" << tail;

    std::ostringstream installerYaml;
    installerYaml << Header("installer") << common << "InstallerType: exe\n";
    // A package of either scope chooses by elevation when nothing says which.
    if (input.scope != kScopeEither)
        installerYaml << "Scope: " << (input.scope == kScopeUser ? "user" : "machine") << "\n";
    // The words in angle brackets are filled in by the package manager. Their inner quotes keep a
    // path with spaces together as one argument, and Quoted escapes those quotes for YAML.
    installerYaml
                  << "InstallModes:\n- interactive\n- silent\n- silentWithProgress\n"
                  << "InstallerSwitches:\n"
                  << "  Silent: \"/S\"\n"
                  << "  SilentWithProgress: \"/S /PROGRESS\"\n"
                  << "  InstallLocation: " << Quoted("\"/D=<INSTALLPATH>\"") << "\n"
                  << "  Log: " << Quoted("\"/LOG=<LOGPATH>\"") << "\n"
                  << "InstallerSuccessCodes:\n";
    for (int code : kSuccessCodes)
        installerYaml << "- " << code << "\n";
    installerYaml << "ExpectedReturnCodes:\n";
    for (const auto& c : kReturnCodes)
        installerYaml << "- InstallerReturnCode: " << c.code << "\n  ReturnResponse: " << c.response << "\n";
    // ProductCode is the bare product name, while DisplayName adds the version: product "Tool" and
    // version "2.1" give "Tool 2.1".
    installerYaml << "UpgradeBehavior: install\n"
                  << "ProductCode: " << Quoted(product) << "\n"
                  << "AppsAndFeaturesEntries:\n"
                  << "- DisplayName: " << Quoted(product + " " + version) << "\n"
                  << "  DisplayVersion: " << Quoted(version) << "\n"
                  << "  Publisher: " << Quoted(company) << "\n"
                  << "  ProductCode: " << Quoted(product) << "\n"
                  << "Installers:\n"
                  << "- Architecture: x86\n"
                  << "  InstallerUrl: " << Quoted(given.installerUrl) << "\n"
                  << "  InstallerSha256: " << sha256 << "\n"
                  << "ManifestType: installer\n" << tail;

    std::ostringstream localeYaml;
    localeYaml << Header("defaultLocale") << common << "PackageLocale: " << Quoted(given.locale) << "\n"
               << "Publisher: " << Quoted(company) << "\n"
               << "PackageName: " << Quoted(product) << "\n"
               << "License: " << Quoted(given.licence) << "\n"
               << "ShortDescription: " << Quoted(given.shortDescription) << "\n";
    // An optional key: left out when empty instead of being written as an empty text.
    if (!r.copyright.empty())
        localeYaml << "Copyright: " << Quoted(utf8(r.copyright)) << "\n";
    localeYaml << "ManifestType: defaultLocale\n" << tail;

    std::error_code ec;
    // ec is not examined: if the directory could not be made, the first file fails to open and is
    // reported with its path.
    fs::create_directories(directory, ec);
    const struct
    {
        std::string name;
        std::string text;
    } files[] = {
        {given.identifier + ".yaml", versionYaml.str()},
        {given.identifier + ".installer.yaml", installerYaml.str()},
        {given.identifier + ".locale." + given.locale + ".yaml", localeYaml.str()},
    };
    // Cleared only here, so after an earlier refusal written still holds what the caller passed
    // in.
    written.clear();
    for (const auto& f : files) {
        const fs::path path = directory / f.name;
        // Binary mode keeps the line ends as plain line feeds on Windows as well.
        std::ofstream out(path, std::ios::binary);
        out << f.text;
        // Closing flushes the buffer, so a full disk shows up in the test below, as does a failed
        // open.
        out.close();
        if (!out) {
            error = path.string() + ": cannot be written";
            return false;
        }
        // Lists completed files only. If a later one fails, the earlier ones stay on disk and in
        // this list.
        written.push_back(path);
    }
    return true;
}

}  // namespace zapack
