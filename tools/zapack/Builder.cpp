// Package and installer output.
#include "tools/zapack/Builder.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "tools/zapack/CheckBlockWriter.h"
#include "tools/zapack/Text.h"

namespace fs = std::filesystem;

namespace zapack {

namespace {

// Fails every write that would carry the output past the limit.
class LimitedSink : public Sink
{
public:
    LimitedSink(Sink& inner, uint64_t limit) : m_inner(inner), m_limit(limit) {}
    bool Write(const void* data, size_t size) override
    {
        if (m_inner.Tell() + size > m_limit) {
            m_overflow = true;
            return false;
        }
        return m_inner.Write(data, size);
    }
    bool PatchU32(uint64_t offset, uint32_t value) override { return m_inner.PatchU32(offset, value); }
    uint64_t Tell() const override { return m_inner.Tell(); }
    bool Overflowed() const { return m_overflow; }

private:
    Sink& m_inner;
    uint64_t m_limit;
    bool m_overflow = false;
};

class TempFile
{
public:
    ~TempFile()
    {
        if (m_stream)
            fclose(m_stream);
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    bool Create(const fs::path& target, std::string& error)
    {
        fs::path dir = target.parent_path();
        std::string pattern = (dir.empty() ? fs::path(".") : dir).string() + "/." + target.filename().string() + ".XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0) {
            error = "cannot create a file beside " + target.string() + ": " + strerror(errno);
            return false;
        }
        m_path = pattern;
        m_stream = fdopen(fd, "wb");
        if (!m_stream) {
            close(fd);
            error = "cannot write " + m_path + ": " + strerror(errno);
            return false;
        }
        return true;
    }
    // Closes the stream and renames the file to target.
    bool Commit(const fs::path& target, std::string& error)
    {
        return Close(target, error) && RenameTo(target, error);
    }
    bool Close(const fs::path& target, std::string& error)
    {
        bool ok = fflush(m_stream) == 0;
        ok = fclose(m_stream) == 0 && ok;
        m_stream = nullptr;
        if (!ok) {
            error = "cannot write " + target.string() + ": " + strerror(errno);
            return false;
        }
        return true;
    }
    // Puts another file (the signed copy) in this one's place.
    bool Replace(const fs::path& with, std::string& error)
    {
        if (rename(with.c_str(), m_path.c_str()) != 0) {
            error = "cannot replace " + m_path + ": " + strerror(errno);
            return false;
        }
        return true;
    }
    bool RenameTo(const fs::path& target, std::string& error)
    {
        mode_t mask = umask(0);
        umask(mask);
        chmod(m_path.c_str(), 0666 & ~mask);
        if (rename(m_path.c_str(), target.c_str()) != 0) {
            error = "cannot rename the output to " + target.string() + ": " + strerror(errno);
            return false;
        }
        m_path.clear();
        return true;
    }
    FILE* Stream() const { return m_stream; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    FILE* m_stream = nullptr;
};

// A private directory beside the output for the signing tool's files,
// removed with everything in it.
class WorkDir
{
public:
    ~WorkDir()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            fs::remove_all(m_path, ignored);
        }
    }
    bool Create(const fs::path& target, std::string& error)
    {
        fs::path dir = target.parent_path();
        std::string pattern = (dir.empty() ? fs::path(".") : dir).string() + "/." + target.filename().string() + ".sign.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            error = "cannot create a directory beside " + target.string() + ": " + strerror(errno);
            return false;
        }
        m_path = pattern;
        return true;
    }
    fs::path Path() const { return m_path; }

private:
    fs::path m_path;
};

struct OpenSource
{
    FILE* stream = nullptr;
    ~OpenSource()
    {
        if (stream)
            fclose(stream);
    }
};

bool Open(const BuildInput::Source& source, OpenSource& open, std::string& error)
{
    open.stream = fopen(source.path.c_str(), "rb");
    if (!open.stream) {
        error = source.where + ": cannot read " + source.path.string() + ": " + strerror(errno);
        return false;
    }
    return true;
}

void StampOf(FILE* stream, const BuildOptions& options, uint16_t* date, uint16_t* time)
{
    time_t when = 0;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    if (options.sourceDateEpoch) {
        when = static_cast<time_t>(*options.sourceDateEpoch);
        gmtime_r(&when, &tm);
    } else {
        struct stat st;
        if (fstat(fileno(stream), &st) == 0)
            when = st.st_mtime;
        localtime_r(&when, &tm);
    }
    DosStamp(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, date, time);
}

}  // namespace

bool ParseSourceDateEpoch(const char* text, int64_t& seconds)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (errno != 0 || *end != 0 || v < 0)
        return false;
    seconds = v;
    return true;
}

bool BuildPackage(const BuildInput& input, const BuildOptions& options, std::string& error)
{
    OpenSource stub;
    if (options.stub) {
        stub.stream = fopen(options.stub->c_str(), "rb");
        if (!stub.stream) {
            error = "stub " + options.stub->string() + ": cannot read: " + strerror(errno) +
                    " (build the Win32 tree, set ZAPACK_STUB or pass --stub)";
            return false;
        }
        char mz[2] = {0, 0};
        if (fread(mz, 1, 2, stub.stream) != 2 || mz[0] != 'M' || mz[1] != 'Z') {
            error = "stub " + options.stub->string() + ": not a Windows program (it does not begin with MZ)";
            return false;
        }
        rewind(stub.stream);
    }

    if (options.sign && !options.stub) {
        error = "only an installer (.exe) can be signed, not a bare package";
        return false;
    }
    WorkDir work;
    std::optional<BuildInput::Source> uninstaller = input.uninstaller;
    if (options.sign) {
        if (!work.Create(options.output, error))
            return false;
        if (uninstaller) {
            const fs::path signedCopy = work.Path() / "uninstaller.exe";
            if (!SignProgram(*options.sign, uninstaller->path, signedCopy, error)) {
                error = uninstaller->where + ": " + error;
                return false;
            }
            uninstaller->path = signedCopy;
        }
    }

    TempFile out;
    if (!out.Create(options.output, error))
        return false;
    FileSink file(out.Stream());
    LimitedSink sink(file, options.sizeLimit);
    const std::string tooLarge = "the package would pass 4 GiB, more than the format can address";
    auto failWrite = [&](const std::string& what) {
        error = sink.Overflowed() ? tooLarge : what;
        return false;
    };

    uint64_t packageStart = 0;
    if (options.stub) {
        std::vector<char> buffer(64 * 1024);
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), stub.stream)) > 0)
            if (!sink.Write(buffer.data(), n))
                return failWrite("cannot write " + options.output.string());
        if (ferror(stub.stream)) {
            error = "stub " + options.stub->string() + ": read error";
            return false;
        }
        packageStart = sink.Tell();
    }

    if (!WriteRecord(sink, input.record))
        return failWrite("cannot write " + options.output.string());

    const size_t total = input.fileSources.size();
    size_t done = 0;
    auto report = [&](uint64_t) {
        if (options.progress)
            options.progress(done, total, sink.Tell());
    };

    const std::optional<BuildInput::Source>* texts[] = {&input.readme, &input.licence};
    for (const std::optional<BuildInput::Source>* text : texts) {
        if (!*text)
            continue;
        OpenSource src;
        if (!Open(**text, src, error))
            return false;
        TextBodyConverter converter(input.textIsUtf8);
        ChunkFilter filter = [&converter](const char* data, size_t size, bool final, std::string& o, std::string& e) {
            return converter.Feed(data, size, final, o, e);
        };
        std::string why;
        if (!WriteStoredBody(sink, ReadFromStream(src.stream), why, filter, report)) {
            error = sink.Overflowed() ? tooLarge : (*text)->where + ": " + (*text)->path.string() + ": " + why;
            return false;
        }
    }

    for (const BuildInput::Source& source : input.fileSources) {
        OpenSource src;
        if (!Open(source, src, error))
            return false;
        uint16_t date, time;
        StampOf(src.stream, options, &date, &time);
        std::string why;
        if (!WriteCompressedBody(sink, ReadFromStream(src.stream), date, time, input.compression, why, report)) {
            error = sink.Overflowed() ? tooLarge : source.where + ": " + source.path.string() + ": " + why;
            return false;
        }
        ++done;
        report(0);
    }

    if (uninstaller) {
        OpenSource src;
        if (!Open(*uninstaller, src, error))
            return false;
        std::string why;
        if (!WriteStoredBody(sink, ReadFromStream(src.stream), why, nullptr, report)) {
            error = sink.Overflowed() ? tooLarge : uninstaller->where + ": " + input.uninstaller->path.string() + ": " + why;
            return false;
        }
    }

    // The check block covers the package as it now lies in the file (the
    // body lengths were patched in behind the writes).
    const uint64_t blockAt = sink.Tell();
    if (fflush(out.Stream()) != 0)
        return failWrite("cannot write " + options.output.string());
    uint32_t crc = 0;
    if (!FileCheckCrc(out.Path(), packageStart, blockAt, &crc, error))
        return false;
    const uint64_t trailerSize = options.stub ? 4 : 0;
    const std::string block = CheckBlockBytes(crc, blockAt - packageStart, blockAt, trailerSize, options.stub.has_value());
    if (!sink.Write(block.data(), block.size()))
        return failWrite("cannot write " + options.output.string());

    if (options.stub) {
        std::string trailer;
        PutU32(trailer, static_cast<uint32_t>(packageStart));
        if (!sink.Write(trailer.data(), trailer.size()))
            return failWrite("cannot write " + options.output.string());
    }
    if (!options.sign)
        return out.Commit(options.output, error);
    if (!out.Close(options.output, error))
        return false;
    const fs::path signedInstaller = work.Path() / "setup.exe";
    if (!SignProgram(*options.sign, out.Path(), signedInstaller, error))
        return false;
    return out.Replace(signedInstaller, error) && out.RenameTo(options.output, error);
}

}  // namespace zapack
