// zapack: builds installation packages and self-extracting installers from a
// TOML manifest, and lists and checks existing ones.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <string>

#include "tools/zapack/Builder.h"
#include "tools/zapack/Lister.h"
#include "tools/zapack/PackageManagerManifest.h"
#include "tools/zapack/Platform.h"

#ifndef ZAPACK_VERSION
// A string literal is required here, because the help title and the --version text join it to
// their own literals at compile time.
#define ZAPACK_VERSION "1.0"
#endif
#ifdef _WIN32
// zapack.exe comes with stub.exe and zaprem.exe in one folder.
#define ZAPACK_DEFAULT_STUB "stub.exe beside zapack.exe"
// On Windows this text and the one for the stub serve the help only. DefaultProgram ignores them
// there and builds the path from the program's own folder, so the wording need not be a usable
// path.
#define ZAPACK_DEFAULT_ZAPREM "zaprem.exe beside zapack.exe"
#endif
#ifndef ZAPACK_DEFAULT_STUB
// Away from Windows the value has two uses: the help prints it, and DefaultProgram returns it as
// the path when the environment variable is unset or empty. It must therefore be a real path as
// well as a string literal.
#define ZAPACK_DEFAULT_STUB "stub.exe"
#endif
#ifndef ZAPACK_DEFAULT_ZAPREM
#define ZAPACK_DEFAULT_ZAPREM "zaprem.exe"
#endif

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset, so ZAPACK_STUB="" still yields the fallback. The result is a
// copy, which lets callers pass the characters of a temporary string.
std::string FromEnvironment(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && *value ? value : fallback;
}

// The stub or uninstaller zapack takes when nothing names one.
std::string DefaultProgram(const char* variable, const char* builtIn, const char* name)
{
#ifdef _WIN32
    (void)builtIn;
    // The temporary path string lives until the end of this statement, and FromEnvironment has
    // copied it by then.
    return FromEnvironment(variable, (zapack::ProgramDirectory() / name).string().c_str());
#else
    (void)name;
    return FromEnvironment(variable, builtIn);
#endif
}

// Decides whether an output name asks for an installer. Case is ignored, so "Setup.EXE" counts,
// and so does the bare name ".exe".
bool EndsWithExe(const std::string& path)
{
    // Without this check the subtraction below would wrap around for a short name and substr would
    // throw.
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    // The cast to unsigned char matters for names with bytes above 127: tolower is undefined for
    // negative values other than EOF.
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

double MiB(uint64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Whole percent, rounded down: 3 of 8 gives 37, and 100 appears only once part has reached whole.
// With nothing to pack the answer is 100, which also avoids a division by zero.
int Percent(uint64_t part, uint64_t whole)
{
    return whole ? static_cast<int>(part * 100 / whole) : 100;
}

// Progress on stderr. A terminal gets one line rewritten in place; a log
// (stderr not a terminal) gets a line every `interval` seconds, so that a CI
// job shows it is alive without being flooded. Both end with a summary.
class ProgressReport
{
public:
    // m_last starts equal to m_start, so the first log line comes one full interval after the
    // start and a shorter build logs only its summary. This relies on m_start being declared
    // before m_last, since members are initialised in declaration order.
    ProgressReport(bool terminal, double interval)
        : m_terminal(terminal), m_interval(interval), m_start(std::chrono::steady_clock::now()), m_last(m_start)
    {
    }
    void Show(const zapack::BuildProgress& p)
    {
        if (m_terminal) {
            // Tenths of a MiB as an integer, so that the comparison below sees exactly what would
            // be printed: 1572864 bytes give 15, shown as 1.5.
            int tenths = static_cast<int>(p.bytesOut * 10 / (1024 * 1024));
            int percent = Percent(p.bytesIn, p.bytesTotal);
            // Redraws only when a displayed number has changed, so frequent calls do not rewrite
            // the same line.
            if (p.filesDone == m_done && tenths == m_tenths && percent == m_percent)
                return;
            m_done = p.filesDone;
            m_tenths = tenths;
            m_percent = percent;
            // The carriage return goes back to the start of the line and no newline follows. The
            // cursor stays on this line until End moves it on.
            fprintf(stderr, "\rzapack: %zu of %zu files, %d.%d MiB written, %d %% ", p.filesDone, p.files, tenths / 10,
                    tenths % 10, percent);
            m_shown = true;
            return;
        }
        // The steady clock keeps the interval right even when the system time is changed during a
        // build.
        auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - m_last).count() < m_interval)
            return;
        // Moves only when a line is printed, so the interval runs between printed lines and not
        // between calls.
        m_last = now;
        fprintf(stderr, "packing: %zu of %zu files, %.1f of %.1f MiB, %d %%\n", p.filesDone, p.files, MiB(p.bytesIn),
                MiB(p.bytesTotal), Percent(p.bytesIn, p.bytesTotal));
    }
    // Ends the terminal line; with a summary, prints it.
    void End(const zapack::BuildProgress* summary)
    {
        // Only the terminal branch of Show sets m_shown, so a log gets no blank line. Clearing it
        // afterwards keeps a second call from adding another newline.
        if (m_shown)
            fputc('\n', stderr);
        m_shown = false;
        // Null stands for a failed build: the line is closed and the caller prints the error below
        // it.
        if (!summary)
            return;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const zapack::BuildProgress& s = *summary;
        // The package against its input: the stub in front of an installer
        // is the same whatever is packed.
        const uint64_t package = s.bytesOut - s.stubBytes;
        // With 10 MiB in and 4.5 MiB out, of which 0.5 MiB is stub, the ratio is 40 %. The size
        // printed as "out" still includes the stub, so the two figures need not agree. Empty input
        // gives 0 instead of a division by zero.
        double ratio = s.bytesIn ? 100.0 * static_cast<double>(package) / static_cast<double>(s.bytesIn) : 0.0;
        fprintf(stderr,
                "zapack: packed %zu files, %.1f MiB in, %.1f MiB out, ratio %.1f %%, %.1f s "
                "(%d threads, peak %.1f MiB of pieces held)\n",
                s.files, MiB(s.bytesIn), MiB(s.bytesOut), ratio, seconds, s.threads, MiB(s.peakBuffered));
    }

private:
    bool m_terminal;
    double m_interval;
    std::chrono::steady_clock::time_point m_start, m_last;
    // These starting values differ from those of a first report, so even one with 0 files and 0 %
    // is drawn.
    size_t m_done = SIZE_MAX;
    int m_tenths = -1;
    int m_percent = -1;
    bool m_shown = false;
};

// --sign and its companions.
struct SignArgs
{
    // An empty pkcs12 means no signing. passwordEnv holds the name of a variable, not the password
    // itself.
    std::string pkcs12, passwordFile, passwordEnv, timestamp;
};

// The signing options, the password read from its file or variable.
bool SignOptionsOf(const SignArgs& args, std::optional<zapack::SignOptions>& sign)
{
    // Without --sign the companions are refused rather than ignored, so nobody takes an unsigned
    // result for a signed one. With none of them given, sign stays empty and the call succeeds,
    // which Build reads as "do not sign".
    if (args.pkcs12.empty()) {
        if (!args.passwordFile.empty() || !args.passwordEnv.empty() || !args.timestamp.empty()) {
            fprintf(stderr, "zapack: --sign-password-file, --sign-password-env and --timestamp need --sign\n");
            return false;
        }
        return true;
    }
    std::error_code ec;
    // The error_code form reports a path that cannot be examined as false instead of throwing, so
    // a missing file, a directory and an unreadable path all end in the same message.
    if (!fs::is_regular_file(args.pkcs12, ec)) {
        fprintf(stderr, "zapack: --sign %s: no such file (name the PKCS#12 file with the certificate and its key)\n",
                args.pkcs12.c_str());
        return false;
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
        // Only an unset variable is an error. One that is set but empty gives an empty password,
        // just as options.password keeps its default when neither password option is given.
        if (value == nullptr) {
            fprintf(stderr, "zapack: --sign-password-env %s: the environment variable is not set\n",
                    args.passwordEnv.c_str());
            return false;
        }
        options.password = value;
    }
    // Assigned last, so a failed check leaves the caller's value untouched.
    sign = options;
    return true;
}

// Runs one build and returns the exit status, 0 or 1. The manifest, signing options and
// SOURCE_DATE_EPOCH are checked in that order before BuildPackage runs, so a mistake in them is
// reported before any packing. Errors are printed even with quiet set.
int Build(const std::string& manifest, std::string output, const std::string& stub, const std::string& uninstaller,
          int threads, bool quiet, const SignArgs& signArgs)
{
    zapack::ManifestOptions manifestOptions;
    // Worked out for every build, because whether the manifest asks for the default is known only
    // after loading. A path from --uninstaller goes into its own field and takes precedence.
    manifestOptions.defaultUninstaller = DefaultProgram("ZAPACK_ZAPREM", ZAPACK_DEFAULT_ZAPREM, "zaprem.exe");
    if (!uninstaller.empty())
        manifestOptions.uninstaller = fs::path(uninstaller);

    zapack::BuildInput input;
    std::string error;
    if (!zapack::LoadManifest(manifest, manifestOptions, input, error)) {
        fprintf(stderr, "zapack: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& warning : input.warnings)
        if (!quiet)
            fprintf(stderr, "zapack: warning: %s\n", warning.c_str());

    zapack::BuildOptions options;
    if (!SignOptionsOf(signArgs, options.sign))
        return 1;
    // Either a stub or an .exe name makes an installer. "-o a.exe" alone takes the default stub,
    // "--stub s -o a.bin" gives an installer called a.bin, and neither option gives the bare
    // package install.1. This must be settled before output gets its default, since that default
    // depends on it.
    bool installer = !stub.empty() || EndsWithExe(output);
    if (output.empty())
        output = installer ? "setup.exe" : "install.1";
    options.output = output;
    if (installer)
        options.stub = fs::path(stub.empty() ? DefaultProgram("ZAPACK_STUB", ZAPACK_DEFAULT_STUB, "stub.exe") : stub);

    // Unlike the stub variables, an empty value is not treated as unset here: it goes to the
    // parser like any other text.
    if (const char* epoch = getenv("SOURCE_DATE_EPOCH")) {
        int64_t seconds;
        if (!zapack::ParseSourceDateEpoch(epoch, seconds)) {
            fprintf(stderr, "zapack: SOURCE_DATE_EPOCH=%s is not a number of seconds\n", epoch);
            return 1;
        }
        options.sourceDateEpoch = seconds;
    }

    options.threads = threads;
    // ZAPACK_PROGRESS_INTERVAL (seconds) lets the tests see the log lines
    // without waiting for them.
    double interval = 5.0;
    // atof yields 0 for text that is no number, and with 0 each call of Show prints a log line.
    if (const char* text = getenv("ZAPACK_PROGRESS_INTERVAL"))
        interval = atof(text);
    // The callback below holds a reference to this object, so it has to outlive the BuildPackage
    // call.
    ProgressReport progress(zapack::IsTerminal(stderr), interval);
    if (!quiet)
        options.progress = [&progress](const zapack::BuildProgress& p) { progress.Show(p); };
    zapack::BuildProgress summary;
    bool ok = zapack::BuildPackage(input, options, error, &summary);
    // Comes before the error message, so that the message starts on a line of its own and not
    // behind the terminal's progress text.
    if (!quiet)
        progress.End(ok ? &summary : nullptr);
    if (!ok) {
        fprintf(stderr, "zapack: %s\n", error.c_str());
        return 1;
    }
    // Reached only after a successful build. Without a timestamp both of the last two strings are
    // empty, and the brackets hold just "SHA-256".
    if (options.sign && !quiet)
        fprintf(stderr, "zapack: signed %s%s with %s (SHA-256%s%s)\n",
                input.uninstaller ? "the uninstaller inside it and then the installer " : "the installer ",
                output.c_str(), signArgs.pkcs12.c_str(), signArgs.timestamp.empty() ? "" : ", time-stamped by ",
                signArgs.timestamp.c_str());
    return 0;
}

// Loads the manifest again and describes an installer that already exists; nothing is packed here.
// If loading fails, the || stops before the writing step, and either failure gives status 1 with
// the text in error.
int WriteManifests(const std::string& manifest, const std::string& installer, const std::string& directory,
                   const zapack::BuildInput::PackageManagerKeys& keys)
{
    zapack::ManifestOptions options;
    // Needed even though nothing is built, because the same manifest may say `uninstaller = true`,
    // which stands for this path.
    options.defaultUninstaller = DefaultProgram("ZAPACK_ZAPREM", ZAPACK_DEFAULT_ZAPREM, "zaprem.exe");
    zapack::BuildInput input;
    std::string error;
    std::vector<std::filesystem::path> written;
    if (!zapack::LoadManifest(manifest, options, input, error) ||
        !zapack::WritePackageManagerManifests(input, keys, installer, directory, written, error)) {
        fprintf(stderr, "zapack: %s\n", error.c_str());
        return 1;
    }
    // The paths go to standard output and errors to standard error, so a script can read the list
    // of files directly.
    for (const auto& path : written)
        printf("%s\n", path.string().c_str());
    return 0;
}

}  // namespace

// Declares the three subcommands, parses the line and hands over to the chosen one, whose return
// value becomes the exit status.
int main(int argc, char** argv)
{
    CLI::App app{"zapack " ZAPACK_VERSION ": builds installation packages and self-extracting installers"};
    app.set_version_flag("--version", "zapack " ZAPACK_VERSION);
    app.require_subcommand(1);
    app.footer("Exit status: 0 done, 1 bad input or a damaged package, 2 a command line zapack cannot read.");

    // The options keep references to these variables and app.parse writes into them, so they must
    // stay alive until parsing is over. Whatever the user leaves out keeps the value set here.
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
    // 0 means no -j was given and asks for the default number of threads. The range check applies
    // only to a value the user types, so "-j 0" is refused while this default passes.
    int threads = 0;
    build->add_option("-j,--jobs", threads, "Threads that compress (default: one per core). The output is the same "
                                           "whatever the number")
        ->check(CLI::Range(1, 1024));
    bool quiet = false;
    build->add_flag("-q,--quiet", quiet, "Print nothing but errors");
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
        "The manifest, every key with its default and an example: docs/manifest.md in zapack's source tree.");

    std::string listed;
    CLI::App* list = app.add_subcommand("list", "Print a package's record and bodies and check them");
    list->add_option("FILE", listed, "A package (install.1) or a self-extracting installer (.exe)")->required();
    list->footer("Exits with 1 when the package is damaged, naming the byte offset.");

    // Kept apart from the variables of build, although both subcommands take a MANIFEST. The
    // directory starts as the current one and is replaced only when -o is given.
    std::string pmManifest, pmInstaller, pmDirectory = ".";
    zapack::BuildInput::PackageManagerKeys pmKeys;
    CLI::App* pm = app.add_subcommand("manifest", "Write the Windows package manager's manifests of a built installer");
    pm->add_option("MANIFEST", pmManifest, "The package manifest (TOML) the installer was built from")->required();
    pm->add_option("--installer", pmInstaller, "The built installer (setup.exe), whose SHA-256 goes into the manifest")
        ->required();
    pm->add_option("-o,--output", pmDirectory, "Directory for the three YAML files (default: the current one)");
    pm->add_option("--identifier", pmKeys.identifier, "Package identifier, Publisher.Package "
                                                      "(default: package_manager.identifier)");
    pm->add_option("--installer-url", pmKeys.installerUrl, "Where the installer is downloaded from "
                                                           "(default: package_manager.installer_url)");
    pm->add_option("--licence", pmKeys.licence, "The licence's name (default: package_manager.licence)");
    pm->add_option("--short-description", pmKeys.shortDescription,
                   "One line about the product (default: package_manager.short_description)");
    pm->add_option("--locale", pmKeys.locale, "Language of the texts (default: package_manager.locale, else en-US)");
    pm->footer("Writes nothing when a required key is missing. Schema version 1.10.0; docs/unattended.md, "
               "\"Package managers\", lists what is written.");

    // CLI11 calls any unknown word "not expected"; a mistyped subcommand is named.
    if (argc > 1 && argv[1][0] != '-' && strcmp(argv[1], "build") != 0 && strcmp(argv[1], "list") != 0 &&
        strcmp(argv[1], "manifest") != 0) {
        std::string what = std::string("unknown subcommand \"") + argv[1] + "\" (use build or list)";
        return UsageError(what.c_str());
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version by the same kind of exception as real mistakes, but
        // with exit code 0. app.exit prints the requested text and returns that 0.
        if (e.get_exit_code() == 0)
            return app.exit(e);     // --help, --version
        // CLI11's own error codes are dropped in favour of the single status 2 that the help
        // promises.
        return UsageError(e.what());
    }

    // A subcommand converts to true when it was the one on the command line.
    if (*build)
        return Build(manifest, output, stub, uninstaller, threads, quiet, signArgs);
    if (*pm)
        return WriteManifests(pmManifest, pmInstaller, pmDirectory, pmKeys);
    // Exactly one subcommand is required, so with build and manifest ruled out this can only be
    // list.
    return zapack::ListPackage(listed, stdout, stderr);
}
