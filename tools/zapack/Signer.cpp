/*
 * Signs a program by running an external tool as a child process and handing it the password over
 * a pipe, so that only the name of a descriptor shows on its command line. SignProgram makes the
 * pipe, forks, writes the password, closes its end and only then waits; the exit status decides
 * the result. ReadPasswordFile applies the same length limit that SignProgram checks again before
 * it writes. On Windows SignProgram always fails with a message, while password files can still be
 * read.
 */
#include "tools/zapack/Signer.h"
#include "tools/zapack/Platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <vector>

namespace zapack {

namespace {

// A password goes through a pipe in one write, which must not block before
// the tool reads it: far below the pipe's capacity.
const size_t kPasswordLimit = 1024;

}  // namespace

bool ReadPasswordFile(const std::filesystem::path& path, std::string& password, std::string& error)
{
    FILE* stream = OpenFile(path, "rb");
    if (!stream) {
        error = "--sign-password-file " + path.string() + ": cannot read: " + strerror(errno);
        return false;
    }
    // The two spare bytes let an overlong line show itself: 1024 bytes and CR LF fit exactly,
    // while a longer first line leaves at least 1025 bytes after the cut and is refused. An empty
    // file gives an empty password.
    char buffer[kPasswordLimit + 2];
    const size_t n = fread(buffer, 1, sizeof buffer, stream);
    fclose(stream);
    std::string text(buffer, n);
    const size_t lineEnd = text.find_first_of("\r\n");
    if (lineEnd != std::string::npos)
        text.resize(lineEnd);
    if (text.size() > kPasswordLimit) {
        error = "--sign-password-file " + path.string() + ": the password is longer than " +
                std::to_string(kPasswordLimit) + " bytes";
        return false;
    }
    password = text;
    return true;
}

#ifdef _WIN32
// osslsigncode is a Linux tool; on Windows an installer is signed afterwards
// with the system's own signing tool.
bool SignProgram(const SignOptions&, const std::filesystem::path&, const std::filesystem::path&, std::string& error)
{
    error = "--sign runs osslsigncode, which zapack.exe cannot run: build unsigned and sign the installer afterwards";
    return false;
}
#else
bool SignProgram(const SignOptions& options, const std::filesystem::path& in, const std::filesystem::path& out,
                 std::string& error)
{
    if (options.password.size() > kPasswordLimit) {
        error = "the signing password is longer than " + std::to_string(kPasswordLimit) + " bytes";
        return false;
    }
    int pass[2];
    if (pipe(pass) != 0) {
        error = std::string("cannot make a pipe for the signing password: ") + strerror(errno);
        return false;
    }
    // The child's copy of the write end must vanish at exec; otherwise the tool would hold its own
    // pipe open and never see the end of the password. The read end stays inheritable because the
    // tool opens it by number, for example /dev/fd/3.
    fcntl(pass[1], F_SETFD, FD_CLOEXEC);
    const std::string passFile = "/dev/fd/" + std::to_string(pass[0]);
    std::vector<std::string> args = {options.tool, "sign", "-pkcs12", options.pkcs12.string(), "-readpass", passFile,
                                     "-h", "sha256"};
    if (!options.timestampUrl.empty()) {
        args.push_back("-ts");
        args.push_back(options.timestampUrl);
    }
    args.insert(args.end(), {"-in", in.string(), "-out", out.string()});
    // These pointers lead into the strings of args, so args must not change from here until
    // execvp. The closing null ends the list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        error = std::string("cannot start ") + options.tool + ": " + strerror(errno);
        close(pass[0]);
        close(pass[1]);
        return false;
    }
    if (child == 0) {
        // The tool's chatter stays out of zapack's output; its errors do not.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 1);
        execvp(argv[0], argv.data());
        fprintf(stderr, "zapack: cannot run %s: %s\n", argv[0], strerror(errno));
        // _exit skips the parent's exit handlers and buffered output, which the fork duplicated.
        // The parent reads 127 as a tool that could not be started.
        _exit(127);
    }
    // Once the parent's read end is closed, a write after the child's death fails instead of
    // landing in a pipe nobody reads.
    close(pass[0]);
    // A tool that ends before it reads must not end zapack with SIGPIPE.
    void (*old)(int) = signal(SIGPIPE, SIG_IGN);
    const ssize_t written = write(pass[1], options.password.data(), options.password.size());
    // Closing before waitpid gives the tool its end of file; in the other order both processes
    // could wait for each other.
    close(pass[1]);
    signal(SIGPIPE, old);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A short write counts here only if the tool reported success; when the tool failed as well,
    // its own failure is reported below.
    if (written != static_cast<ssize_t>(options.password.size()) && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        error = "cannot hand the signing password to " + options.tool;
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                    ? options.tool + " is not installed (Debian package osslsigncode)"
                    : options.tool + " refused to sign (its message is above)";
        // A failed tool may have left a partial output file.
        unlink(out.c_str());
        return false;
    }
    return true;
}

#endif

}  // namespace zapack
