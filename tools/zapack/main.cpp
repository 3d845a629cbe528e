// zapack: builds installation packages and self-extracting installers from a
// TOML manifest, and lists and checks existing ones.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <string>

#include "tools/zapack/Builder.h"
#include "tools/zapack/Lister.h"

#ifndef ZAPACK_VERSION
#define ZAPACK_VERSION "1.0"
#endif
#ifndef ZAPACK_DEFAULT_STUB
#define ZAPACK_DEFAULT_STUB "stub.exe"
#endif
#ifndef ZAPACK_DEFAULT_ZAPREM
#define ZAPACK_DEFAULT_ZAPREM "zaprem.exe"
#endif

namespace fs = std::filesystem;

namespace {

std::string FromEnvironment(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && *value ? value : fallback;
}

bool EndsWithExe(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return tail == ".exe";
}

// One line on stderr, rewritten in place, while a terminal watches.
class ProgressLine
{
public:
    void Show(size_t done, size_t total, uint64_t written)
    {
        int tenths = static_cast<int>(written * 10 / (1024 * 1024));
        if (done == m_done && tenths == m_tenths)
            return;
        m_done = done;
        m_tenths = tenths;
        fprintf(stderr, "\rzapack: %zu of %zu files, %d.%d MiB written ", done, total, tenths / 10, tenths % 10);
        m_shown = true;
    }
    void End()
    {
        if (m_shown)
            fputc('\n', stderr);
    }

private:
    size_t m_done = SIZE_MAX;
    int m_tenths = -1;
    bool m_shown = false;
};

// --sign and its companions.
struct SignArgs
{
    std::string pkcs12, passwordFile, passwordEnv, timestamp;
};

// The signing options, the password read from its file or variable.
bool SignOptionsOf(const SignArgs& args, std::optional<zapack::SignOptions>& sign)
{
    if (args.pkcs12.empty()) {
        if (!args.passwordFile.empty() || !args.passwordEnv.empty() || !args.timestamp.empty()) {
            fprintf(stderr, "zapack: --sign-password-file, --sign-password-env and --timestamp need --sign\n");
            return false;
        }
        return true;
    }
    zapack::SignOptions options;
    options.pkcs12 = args.pkcs12;
    options.timestampUrl = args.timestamp;
    if (!args.passwordFile.empty() && !args.passwordEnv.empty()) {
        fprintf(stderr, "zapack: give the signing password by --sign-password-file or --sign-password-env, not both\n");
        return false;
    }
    if (!args.passwordFile.empty()) {
        std::string error;
        if (!zapack::ReadPasswordFile(args.passwordFile, options.password, error)) {
            fprintf(stderr, "zapack: %s\n", error.c_str());
            return false;
        }
    } else if (!args.passwordEnv.empty()) {
        const char* value = getenv(args.passwordEnv.c_str());
        if (value == nullptr) {
            fprintf(stderr, "zapack: --sign-password-env: %s is not set\n", args.passwordEnv.c_str());
            return false;
        }
        options.password = value;
    }
    sign = options;
    return true;
}

int Build(const std::string& manifest, std::string output, const std::string& stub, const std::string& uninstaller,
          const SignArgs& signArgs)
{
    zapack::ManifestOptions manifestOptions;
    manifestOptions.defaultUninstaller = FromEnvironment("ZAPACK_ZAPREM", ZAPACK_DEFAULT_ZAPREM);
    if (!uninstaller.empty())
        manifestOptions.uninstaller = fs::path(uninstaller);

    zapack::BuildInput input;
    std::string error;
    if (!zapack::LoadManifest(manifest, manifestOptions, input, error)) {
        fprintf(stderr, "zapack: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& warning : input.warnings)
        fprintf(stderr, "zapack: warning: %s\n", warning.c_str());

    zapack::BuildOptions options;
    if (!SignOptionsOf(signArgs, options.sign))
        return 1;
    bool installer = !stub.empty() || EndsWithExe(output);
    if (output.empty())
        output = installer ? "setup.exe" : "install.1";
    options.output = output;
    if (installer)
        options.stub = fs::path(stub.empty() ? FromEnvironment("ZAPACK_STUB", ZAPACK_DEFAULT_STUB) : stub);

    if (const char* epoch = getenv("SOURCE_DATE_EPOCH")) {
        int64_t seconds;
        if (!zapack::ParseSourceDateEpoch(epoch, seconds)) {
            fprintf(stderr, "zapack: SOURCE_DATE_EPOCH=%s is not a number of seconds\n", epoch);
            return 1;
        }
        options.sourceDateEpoch = seconds;
    }

    ProgressLine progress;
    if (isatty(2))
        options.progress = [&progress](size_t done, size_t total, uint64_t written) {
            progress.Show(done, total, written);
        };
    bool ok = zapack::BuildPackage(input, options, error);
    progress.End();
    if (!ok) {
        fprintf(stderr, "zapack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"zapack " ZAPACK_VERSION ": builds installation packages and self-extracting installers"};
    app.set_version_flag("--version", "zapack " ZAPACK_VERSION);
    app.require_subcommand(1);

    std::string manifest, output, stub, uninstaller;
    CLI::App* build = app.add_subcommand("build", "Build a package or an installer from a manifest");
    build->add_option("MANIFEST", manifest, "The package manifest (TOML)")->required();
    build->add_option("-o,--output", output,
                      "Output file. A name ending in .exe (or --stub) makes a self-extracting installer: "
                      "the stub, the package and a 4-byte trailer with the package's start offset. "
                      "Otherwise a bare package. Default: install.1, or setup.exe with --stub");
    build->add_option("--stub", stub,
                      "Installer stub to put in front of the package. Default: $ZAPACK_STUB, else " ZAPACK_DEFAULT_STUB);
    build->add_option("--uninstaller", uninstaller,
                      "Uninstaller program to carry, whatever the manifest says. `uninstaller = true` in the "
                      "manifest stands for $ZAPACK_ZAPREM, else " ZAPACK_DEFAULT_ZAPREM);
    SignArgs signArgs;
    build->add_option("--sign", signArgs.pkcs12,
                      "Sign the uninstaller and then the installer (Authenticode, with osslsigncode) with the "
                      "certificate and key in this PKCS#12 file");
    build->add_option("--sign-password-file", signArgs.passwordFile,
                      "The PKCS#12 file's password: the first line of this file");
    build->add_option("--sign-password-env", signArgs.passwordEnv,
                      "The PKCS#12 file's password: the value of this environment variable");
    build->add_option("--timestamp", signArgs.timestamp, "Time-stamp the signatures at this RFC 3161 server (URL)");
    build->footer(
        "A password in the manifest only gates the installer's wizard: it is stored as a check value, and the\n"
        "package's data is not encrypted. Anyone with the package can read its files.\n"
        "A signed installer must not be changed afterwards: build or sign it again instead.\n"
        "SOURCE_DATE_EPOCH, when set, replaces every file's stamp (seconds since 1970, as UTC).\n"
        "The manifest keys are described in docs/manifest.md.");

    std::string listed;
    CLI::App* list = app.add_subcommand("list", "Print a package's record and bodies and check them");
    list->add_option("FILE", listed, "A package (install.1) or a self-extracting installer (.exe)")->required();
    list->footer("Exits with 1 when the package is damaged, naming the byte offset.");

    CLI11_PARSE(app, argc, argv);

    if (*build)
        return Build(manifest, output, stub, uninstaller, signArgs);
    return zapack::ListPackage(listed, stdout, stderr);
}
