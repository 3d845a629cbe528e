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

// A command line zapack cannot read: what is wrong, the usage line, status 2
// (bad input, by contrast, ends with status 1).
int UsageError(const char* what)
{
    fprintf(stderr, "zapack: %s\nusage: zapack build MANIFEST [OPTIONS] | zapack list FILE (zapack --help tells more)\n",
            what);
    return 2;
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

int Build(const std::string& manifest, std::string output, const std::string& stub, const std::string& uninstaller)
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
    app.footer("Exit status: 0 done, 1 bad input or a damaged package, 2 a command line zapack cannot read.");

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
    build->footer(
        "A password in the manifest only gates the installer's wizard: it is stored as a check value, and the\n"
        "package's data is not encrypted. Anyone with the package can read its files.\n"
        "SOURCE_DATE_EPOCH, when set, replaces every file's stamp (seconds since 1970, as UTC).\n"
        "The manifest keys are described in docs/manifest.md.");

    std::string listed;
    CLI::App* list = app.add_subcommand("list", "Print a package's record and bodies and check them");
    list->add_option("FILE", listed, "A package (install.1) or a self-extracting installer (.exe)")->required();
    list->footer("Exits with 1 when the package is damaged, naming the byte offset.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e);     // --help, --version
        return UsageError(e.what());
    }

    if (*build)
        return Build(manifest, output, stub, uninstaller);
    return zapack::ListPackage(listed, stdout, stderr);
}
