// Package and installer output.
#include "tools/zapack/Builder.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <zlib.h>

#include <deque>
#include <memory>
#include <thread>

#include "package/PackageLayout.h"
#include "tools/zapack/CheckBlockWriter.h"
#include "tools/zapack/PieceCompressor.h"
#include "tools/zapack/Platform.h"
#include "tools/zapack/SolidCompressor.h"
#include "tools/zapack/Text.h"

namespace fs = std::filesystem;

namespace zapack {

namespace {

// Fails every write that would carry the output past the limit.
class LimitedSink : public Sink
{
public:
    // The sink passed in is held by reference, so it must outlive this one. BuildPackage declares
    // its FileSink first for that reason.
    LimitedSink(Sink& inner, uint64_t limit) : m_inner(inner), m_limit(limit) {}
    bool Write(const void* data, size_t size) override
    {
        // The limit is inclusive: with a limit of 100 and 90 bytes out, 10 more pass and 11 are
        // refused. A refused write puts nothing into the inner sink, not even the part that would
        // fit.
        if (m_inner.Tell() + size > m_limit) {
            m_overflow = true;
            return false;
        }
        return m_inner.Write(data, size);
    }
    // No limit check is needed here, because callers patch a length word they have already
    // written, which leaves the total size unchanged.
    bool PatchU32(uint64_t offset, uint32_t value) override { return m_inner.PatchU32(offset, value); }
    uint64_t Tell() const override { return m_inner.Tell(); }
    bool Overflowed() const { return m_overflow; }

private:
    Sink& m_inner;
    uint64_t m_limit;
    // Stays set once a write was refused, so callers can tell a package that grew too large from
    // an ordinary write failure when they word the error.
    bool m_overflow = false;
};

// The output under a temporary name. Until RenameTo succeeds the destructor deletes it, so an
// early return from a failed build leaves neither a partial file nor a damaged older target.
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
        // The file goes into the target's own directory so that the final rename stays within one
        // file system. For out/setup.exe the pattern is out/.setup.exe.XXXXXX, and a target
        // without a directory gets "./" in front.
        std::string pattern = (dir.empty() ? fs::path(".") : dir).string() + "/." + target.filename().string() + ".XXXXXX";
        // mkstemp writes the chosen name over the X characters, so pattern holds the real path
        // afterwards.
        int fd = mkstemp(pattern.data());
        if (fd < 0) {
            error = "cannot create a file beside " + target.string() + ": " + strerror(errno);
            return false;
        }
        // Set before fdopen, so that the destructor removes the file even when no stream could be
        // opened on it.
        m_path = pattern;
        // Opened for reading as well as writing, because the check block's CRC is computed by
        // reading the package back through this same stream.
        m_stream = fdopen(fd, "w+b");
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
        // fclose runs even after a failed flush, and either failure counts. Buffered data may
        // reach the disk only here, so a full disk can first show up at this point.
        ok = fclose(m_stream) == 0 && ok;
        // Keeps the destructor from closing the stream a second time.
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
        // The signed copy takes over the temporary name, so m_path still owns a file that RenameTo
        // can publish or the destructor can delete. Close must have run before this.
        if (!RenameOver(with.string(), m_path)) {
            error = "cannot replace " + m_path + ": " + strerror(errno);
            return false;
        }
        return true;
    }
    bool RenameTo(const fs::path& target, std::string& error)
    {
#ifndef _WIN32
        // mkstemp made it private to us; the package is for everyone.
        mode_t mask = umask(0);
        umask(mask);
        chmod(m_path.c_str(), 0666 & ~mask);
#endif
        if (!RenameOver(m_path, target)) {
            error = "cannot rename the output to " + target.string() + ": " + strerror(errno);
            return false;
        }
        // Gives up ownership: with an empty path the destructor has nothing left to delete.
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
            // The overload with an error code is used because a destructor must not throw, and a
            // failed cleanup does not change the result of the build.
            fs::remove_all(m_path, ignored);
        }
    }
    bool Create(const fs::path& target, std::string& error)
    {
#ifdef _WIN32
        // osslsigncode is a Linux tool; on Windows an installer is signed
        // afterwards with the system's own signing tool.
        (void)target;
        error = "--sign runs osslsigncode, which zapack.exe cannot run: build unsigned and sign the installer afterwards";
        return false;
#else
        fs::path dir = target.parent_path();
        std::string pattern = (dir.empty() ? fs::path(".") : dir).string() + "/." + target.filename().string() + ".sign.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            error = "cannot create a directory beside " + target.string() + ": " + strerror(errno);
            return false;
        }
        m_path = pattern;
        return true;
#endif
    }
    fs::path Path() const { return m_path; }

private:
    fs::path m_path;
};

// Owns a stream for one scope, so that the many early returns on errors close it without further
// code. A null stream is allowed.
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
    open.stream = OpenFile(source.path, "rb");
    if (!open.stream) {
        error = source.where + ": cannot read " + source.path.string() + ": " + strerror(errno);
        return false;
    }
    return true;
}

// Gives a file its DOS date and time. With sourceDateEpoch the stamp is the same for every file
// and taken in UTC, so it depends neither on the file's times nor on the machine's time zone.
// Otherwise it is the modification time in local time.
void StampOf(FILE* stream, const BuildOptions& options, uint16_t* date, uint16_t* time)
{
    time_t when = 0;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    if (options.sourceDateEpoch) {
        when = static_cast<time_t>(*options.sourceDateEpoch);
#ifdef _WIN32
        gmtime_s(&tm, &when);
#else
        gmtime_r(&when, &tm);
#endif
    } else {
        struct stat st;
        // If fstat fails, when stays 0 and the file is stamped with the start of the Unix epoch
        // instead of failing the build.
        if (fstat(fileno(stream), &st) == 0)
            when = st.st_mtime;
#ifdef _WIN32
        localtime_s(&tm, &when);
#else
        localtime_r(&when, &tm);
#endif
    }
    // struct tm counts years from 1900 and months from 0: January 2024 is held as 124 and 0, and
    // passed on as 2024 and 1.
    DosStamp(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, date, time);
}


// A size that cannot be read counts as 0 here without an error. The totals built from it may then
// be too low, and it is left to opening the file to report the problem.
uint64_t SizeOf(const fs::path& path)
{
    std::error_code ec;
    uintmax_t n = fs::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(n);
}

// Reads up to size bytes; false on a read error.
bool ReadPiece(FILE* stream, size_t size, std::string& piece)
{
    piece.resize(size);
    size_t n = fread(&piece[0], 1, size, stream);
    // A short read at the end of the file is a success with a shorter piece, and an empty piece
    // means that nothing was left. Callers use that to detect the end.
    piece.resize(n);
    return n == size || !ferror(stream);
}

// Writes the compressed bodies of the files in order while the compressor's
// threads work on the pieces behind them. At most `window` pieces are held.
class FileBodies
{
public:
    // counts.threads must be final before this runs, since it sets both the compressor's threads
    // and the window. Four threads give a window of 2 * 4 + 1 = 9 pieces.
    FileBodies(const BuildInput& input, const BuildOptions& options, LimitedSink& sink, BuildProgress& counts,
               const std::function<void()>& report)
        : m_input(input), m_options(options), m_sink(sink), m_counts(counts), m_report(report),
          m_compressor(counts.threads, input.compression), m_window(2 * static_cast<size_t>(counts.threads) + 1)
    {
    }

    // The bytes of every file body, inflated.
    uint64_t Inflated() const { return m_inflated; }

    // Read cuts a source and hands its pieces to Submit, which calls Drain whenever the window is
    // full. The loop here drains what remains after the last source. Drain does all the writing,
    // on the calling thread and in order of submission.
    bool Write(std::string& error)
    {
        std::string pending;    // a source that failed: reported once the bodies before it are out
        for (size_t i = 0; i < m_input.fileSources.size() && pending.empty(); ++i)
            Read(i, pending);
        // Runs even when a source failed, so if an earlier file's piece turns out to be bad, its
        // error is returned rather than the later one in pending.
        while (m_compressor.InFlight() > 0)
            if (!Drain(error))
                return false;
        error = pending;
        return pending.empty();
    }

private:
    std::string Where(size_t i) const
    {
        const BuildInput::Source& source = m_input.fileSources[i];
        return source.where + ": " + source.path.string() + ": ";
    }

    // Cuts source i into pieces and submits them; on failure sets pending.
    void Read(size_t i, std::string& pending)
    {
        const BuildInput::Source& source = m_input.fileSources[i];
        OpenSource src;
        if (!Open(source, src, pending))
            return;
        uint16_t date, time;
        StampOf(src.stream, m_options, &date, &time);
        auto piece = [&](std::string data) {
            auto p = std::make_unique<Piece>();
            p->input = std::move(data);
            p->inputSize = p->input.size();
            p->file = i;
            p->dosDate = date;
            p->dosTime = time;
            return p;
        };
        std::string current, next;
        m_reading = kPieceSize;
        // The second piece is read only if the first came back full. A file of exactly kPieceSize
        // bytes then finds next empty and is still handled as a whole file, as is an empty one.
        if (!ReadPiece(src.stream, kPieceSize, current) ||
            (current.size() == kPieceSize && !ReadPiece(src.stream, kPieceSize, next))) {
            pending = Where(i) + "read error";
            return;
        }
        if (next.empty()) {
            std::unique_ptr<Piece> p = piece(std::move(current));
            p->whole = true;
            Submit(std::move(p), pending);
            return;
        }
        std::string dictionary;
        // Reads one piece ahead, because a piece must know at submission whether it is the last. A
        // file of 2.5 pieces yields a full piece with first set, a full one with neither flag, and
        // a half one with last set, since the read after it returns nothing.
        for (bool first = true; !current.empty() && pending.empty(); first = false) {
            std::unique_ptr<Piece> p = piece(std::move(current));
            p->first = first;
            p->last = next.empty();
            p->dictionary = std::move(dictionary);
            // The tail of this piece becomes the dictionary of the next, so pieces compressed on
            // different threads can still refer back across the cut. It must be copied before
            // Submit takes the piece away.
            dictionary = p->input.substr(p->input.size() - std::min(p->input.size(), kDictionarySize));
            Submit(std::move(p), pending);
            current = std::move(next);
            next.clear();
            if (!current.empty() && !ReadPiece(src.stream, kPieceSize, next))
                pending = Where(i) + "read error";
        }
        m_reading = 0;
    }

    void Submit(std::unique_ptr<Piece> piece, std::string& pending)
    {
        // Makes room before adding, so that no more than m_window pieces are ever in flight. A
        // failed Drain leaves its message in pending, which also stops the loops in Read and
        // Write.
        while (pending.empty() && m_compressor.InFlight() >= m_window)
            if (!Drain(pending))
                return;
        if (!pending.empty())
            return;
        // Input, dictionary and the output's worst case.
        m_held.push_back(piece->inputSize + piece->dictionary.size() + piece->inputSize + piece->inputSize / 1000 + 64);
        m_buffered += m_held.back();
        // Twice m_reading accounts for the two buffers, current and next, that Read holds beside
        // the pieces in flight.
        m_counts.peakBuffered = std::max(m_counts.peakBuffered, m_buffered + 2 * m_reading);
        m_compressor.Submit(std::move(piece));
    }

    // Writes the oldest piece into the package.
    bool Drain(std::string& error)
    {
        // Pieces come back in the order they were submitted, so the front of m_held belongs to
        // this one. The two queues must be pushed and popped together.
        std::unique_ptr<Piece> p = m_compressor.TakeOldest();
        m_buffered -= m_held.front();
        m_held.pop_front();
        const std::string where = Where(p->file);
        if (!p->error.empty()) {
            error = where + p->error;
            return false;
        }
        const std::string tooLarge = "the package would pass 4 GiB, more than the format can address";
        auto writeFailed = [&] {
            error = m_sink.Overflowed() ? tooLarge : where + "cannot write the output";
            return false;
        };
        if (p->whole) {
            // Nothing is put in front of the output of a whole file, so it has to be the complete
            // body already, with its length and stamp.
            if (!m_sink.Write(p->output.data(), p->output.size()))
                return writeFailed();
        } else {
            if (p->first) {
                // The length of a pieced body is unknown until its last piece, so a zero is
                // written and its place remembered for PatchU32.
                m_lengthAt = m_sink.Tell();
                std::string head;
                PutU32(head, 0);
                PutU32(head, static_cast<uint32_t>(p->dosDate) | (static_cast<uint32_t>(p->dosTime) << 16));
                uint16_t header = ZlibHeader(m_input.compression);
                head.push_back(static_cast<char>(header >> 8));
                head.push_back(static_cast<char>(header & 0xFF));
                if (!m_sink.Write(head.data(), head.size()))
                    return writeFailed();
                // The length counts the two zlib header bytes just written, but not the length
                // word or the stamp before them.
                m_length = 2;
                m_adler = p->adler;
            } else {
                // Each piece has its own Adler-32. zlib can join two of them given only the length
                // of the second part, so the checksum of the whole file needs no second pass over
                // the data.
                m_adler = static_cast<uint32_t>(adler32_combine(m_adler, p->adler, static_cast<z_off_t>(p->inputSize)));
            }
            std::string& out = p->output;
            // A zlib stream ends with its Adler-32, high byte first: 0x11223344 is appended as 11
            // 22 33 44. It goes in before m_length is raised, so the length covers it.
            if (p->last)
                for (int shift = 24; shift >= 0; shift -= 8)
                    out.push_back(static_cast<char>((m_adler >> shift) & 0xFF));
            m_length += out.size();
            // Tested before writing, because the length is cast to 32 bits when it is patched in
            // and a larger value would be cut off.
            if (m_length > kMaxBodyLength) {
                error = where + "compressed body is over 4 GiB, more than a package can hold";
                return false;
            }
            if (!m_sink.Write(out.data(), out.size()))
                return writeFailed();
            if (p->last && !m_sink.PatchU32(m_lengthAt, static_cast<uint32_t>(m_length)))
                return writeFailed();
        }
        m_counts.bytesIn += p->inputSize;
        m_inflated += p->inputSize;
        if (p->whole || p->last)
            ++m_counts.filesDone;
        m_report();
        return true;
    }

    const BuildInput& m_input;
    const BuildOptions& m_options;
    LimitedSink& m_sink;
    BuildProgress& m_counts;
    uint64_t m_inflated = 0;
    std::function<void()> m_report;
    PieceCompressor m_compressor;
    size_t m_window;
    std::deque<uint64_t> m_held;    // bytes held by each piece in flight
    uint64_t m_buffered = 0;
    uint64_t m_reading = 0;         // the pieces being read ahead
    // The pieced body being written.
    uint64_t m_lengthAt = 0;
    uint64_t m_length = 0;
    uint32_t m_adler = 1;
};

// Writes the file bodies of a solid package: the first file row's body holds
// every block, each row after it an empty body (package/PackageLayout.h).
// The rows' headers and contents are cut into blocks as they are read; at
// most the compressor's window of blocks is held.
class SolidBodies
{
public:
    // InflatedRows adds up the sizes of all sources before any is read, so that the LZMA settings
    // can depend on the size of the whole stream.
    SolidBodies(const BuildInput& input, const BuildOptions& options, LimitedSink& sink, BuildProgress& counts,
                const std::function<void()>& report)
        : m_input(input), m_options(options), m_sink(sink), m_counts(counts), m_report(report),
          m_settings(SolidLzmaSettings(input.lzmaBlockSize, input.lzmaLookback, InflatedRows(input))),
          m_compressor(m_settings, counts.threads)
    {
    }

    uint64_t Inflated() const { return m_inflated; }
    const LzmaSettings& Settings() const { return m_settings; }

    // The error string must be empty on entry, since the draining loop and the test after it take
    // an empty string as success. At least one source is needed too, because the first row's body
    // is written unconditionally.
    bool Write(std::string& error)
    {
        m_lengthAt = m_sink.Tell();
        std::string head;
        PutU32(head, 0);
        PutU32(head, static_cast<uint32_t>(kPlaceholderDate) | static_cast<uint32_t>(kPlaceholderTime) << 16);
        // The magic comes after the length and stamp and is part of the body, which is why
        // m_length starts at its size.
        head.append(kSolidMagic, sizeof kSolidMagic);
        if (!m_sink.Write(head.data(), head.size()))
            return WriteFailed("", error);
        m_length = sizeof kSolidMagic;
        std::vector<char> buffer(kPieceSize);
        for (size_t i = 0; i < m_input.fileSources.size(); ++i) {
            const BuildInput::Source& source = m_input.fileSources[i];
            const std::string where = source.where + ": " + source.path.string() + ": ";
            OpenSource src;
            if (!Open(source, src, error))
                return false;
            uint16_t date, time;
            StampOf(src.stream, m_options, &date, &time);
            const uint64_t size = SizeOf(source.path);
            // The row header stores the size in 32 bits: 4,294,967,295 bytes still fit, one more
            // does not.
            if (size > 0xFFFFFFFFu) {
                error = where + "a file of 4 GiB or more cannot go into a solid package";
                return false;
            }
            std::string row;
            PutU32(row, static_cast<uint32_t>(size));
            PutU32(row, static_cast<uint32_t>(date) | static_cast<uint32_t>(time) << 16);
            // The header goes into the stream before the contents, so the size in it is a promise
            // that the reading loop below has to check.
            if (!Append(row.data(), row.size(), error))
                return false;
            uint64_t read = 0;
            size_t n;
            while ((n = fread(buffer.data(), 1, buffer.size(), src.stream)) > 0) {
                read += n;
                // A file that has grown is given up as soon as it passes the promised size. A file
                // that has shrunk ends the loop normally and is caught by the comparison of read
                // and size.
                if (read > size)
                    break;
                if (!Append(buffer.data(), n, error))
                    return false;
                m_counts.bytesIn += n;
                m_report();
            }
            if (ferror(src.stream) || read != size) {
                error = where + (ferror(src.stream) ? "read error" : "the file changed while it was packed");
                return false;
            }
            m_inflated += size;
            ++m_counts.filesDone;
        }
        // The last block is usually shorter than blockSize. If the stream ended exactly on a block
        // boundary, Append has submitted it already and m_block is empty.
        if (!m_block.empty())
            Submit(error);
        while (error.empty() && m_compressor.InFlight() > 0)
            Drain(error);
        if (!error.empty())
            return false;
        if (!m_sink.PatchU32(m_lengthAt, static_cast<uint32_t>(m_length)))
            return WriteFailed("", error);
        std::string empty;
        PutU32(empty, 0);
        PutU32(empty, static_cast<uint32_t>(kPlaceholderDate) | static_cast<uint32_t>(kPlaceholderTime) << 16);
        // Starts at 1 because the first row owns the solid body. With three files, two empty
        // bodies follow, each a zero length and the placeholder stamp.
        for (size_t i = 1; i < m_input.fileSources.size(); ++i)
            if (!m_sink.Write(empty.data(), empty.size()))
                return WriteFailed("", error);
        return true;
    }

private:
    // The rows' headers and the files as they are now; a file that changes
    // size before it is read fails the build.
    static uint64_t InflatedRows(const BuildInput& input)
    {
        uint64_t bytes = 0;
        for (const BuildInput::Source& source : input.fileSources)
            bytes += kSolidRowHeaderSize + SizeOf(source.path);
        return bytes;
    }

    bool WriteFailed(const std::string& where, std::string& error)
    {
        error = m_sink.Overflowed() ? "the package would pass 4 GiB, more than the format can address"
                                    : where + "cannot write the output";
        return false;
    }

    // Blocks ignore file boundaries, so one may hold several small files or part of a large one.
    // With a block size of 100 and 90 bytes waiting, 25 more are split into 10 that complete the
    // block and 15 that begin the next. Between calls m_block is always shorter than blockSize.
    bool Append(const char* data, size_t size, std::string& error)
    {
        while (size > 0) {
            const size_t take = std::min<size_t>(size, m_settings.blockSize - m_block.size());
            m_block.append(data, take);
            data += take;
            size -= take;
            if (m_block.size() == m_settings.blockSize && !Submit(error))
                return false;
        }
        return true;
    }

    bool Submit(std::string& error)
    {
        while (m_compressor.InFlight() >= m_compressor.Window())
            if (!Drain(error))
                return false;
        // The literal context, chosen from the first block.
        if (m_position == 0) {
            m_settings.props = ChooseLiteralContext(m_block, m_settings, m_counts.threads);
            m_compressor.SetProps(m_settings.props);
        }
        // The block after its preset, the last lookback bytes of the stream
        // so far; then the next block's preset.
        const size_t keep = m_settings.lookback;
        const size_t presetSize = m_history.size();
        std::string window;
        window.reserve(presetSize + m_block.size());
        window = m_history;
        window += m_block;
        // Taken before the window is moved away. With a lookback of 100 and blocks of 60, the
        // presets are 0, 60 and then 100 bytes: the second window holds 120 bytes, of which the
        // last 100 are kept.
        m_history.assign(window, window.size() - std::min(keep, window.size()), std::string::npos);
        // The window and room for its output, while it is in flight.
        const uint64_t held = window.size() + uint64_t(m_block.size());
        m_held.push_back(held);
        m_heldBytes += held;
        m_counts.peakBuffered = std::max<uint64_t>(m_counts.peakBuffered, m_heldBytes + m_history.size());
        const uint64_t position = m_position;
        m_position += m_block.size();
        m_compressor.Submit(std::move(window), presetSize, position);
        m_block = std::string();
        return true;
    }

    bool Drain(std::string& error)
    {
        std::string out;
        if (!m_compressor.TakeOldest(out, error))
            return false;
        m_heldBytes -= m_held.front();
        m_held.pop_front();
        std::string length;
        PutU32(length, static_cast<uint32_t>(out.size()));
        // Each block is stored behind its own length word, and both count towards the body: a
        // block compressed to 1,000 bytes adds 1,004.
        m_length += length.size() + out.size();
        if (m_length > kMaxBodyLength) {
            error = "the solid body is over 4 GiB, more than a package can hold";
            return false;
        }
        if (!m_sink.Write(length.data(), length.size()) || !m_sink.Write(out.data(), out.size()))
            return WriteFailed("", error);
        m_report();
        return true;
    }

    const BuildInput& m_input;
    const BuildOptions& m_options;
    LimitedSink& m_sink;
    BuildProgress& m_counts;
    std::function<void()> m_report;
    // Must stay declared before m_compressor, whose constructor takes it, because members are
    // initialised in order of declaration.
    LzmaSettings m_settings;
    SolidCompressor m_compressor;
    std::string m_block;
    std::string m_history;      // the stream's last lookback bytes before m_block
    uint64_t m_position = 0;    // where m_block starts in the stream
    std::deque<uint64_t> m_held;    // the bytes each block in flight holds
    uint64_t m_heldBytes = 0;
    uint64_t m_inflated = 0;
    uint64_t m_lengthAt = 0;
    uint64_t m_length = 0;
};

}  // namespace

// Accepts a whole decimal number of zero or more: "0" and "1700000000" pass, while "", "12x" and
// "-1" are refused. On refusal seconds is left unchanged.
bool ParseSourceDateEpoch(const char* text, int64_t& seconds)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtoll reports an overflow through errno and does not clear it on success, so an old value
    // has to be removed first.
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (errno != 0 || *end != 0 || v < 0)
        return false;
    seconds = v;
    return true;
}

namespace {

// A signing that failed names the option and what to check, not a manifest
// line: the manifest has no part in it.
std::string SigningError(const std::string& what, const SignOptions& sign, const std::string& why)
{
    std::string text = "--sign " + sign.pkcs12.string() + ": cannot sign " + what + ": " + why;
    // Depends on the wording of the signing step's message. When the tool itself is absent, advice
    // about passwords and certificates would mislead, so it is left out.
    if (why.find("not installed") == std::string::npos)
        text += "; check the password (--sign-password-file or --sign-password-env) and that " +
                sign.pkcs12.string() + " holds the certificate with its private key" +
                (sign.timestampUrl.empty() ? "" : ", and that the time-stamp server " + sign.timestampUrl + " answers");
    return text;
}

}  // namespace

// Writes the optional stub, the record, the readme, licence, file and uninstaller bodies, the
// extension record, the check block and, behind a stub, the trailer. All of it goes to a temporary
// file that takes the output's name only at the end, after signing if that was asked for.
bool BuildPackage(const BuildInput& input, const BuildOptions& options, std::string& error, BuildProgress* summary)
{
    OpenSource stub;
    if (options.stub) {
        stub.stream = OpenFile(*options.stub, "rb");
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
        // The MZ test consumed two bytes, and the copy further down must begin at the start of the
        // stub.
        rewind(stub.stream);
    }

    if (options.sign && !options.stub) {
        error = "only an installer (.exe) can be signed, not a bare package";
        return false;
    }
    // Declared before out and outside the signing branch, because the signed uninstaller is read
    // from it late in the build and the signed installer is placed in it at the very end.
    WorkDir work;
    // A copy, so that its path can be switched to the signed file. Error messages go on using the
    // path in input, which is the one the user knows.
    std::optional<BuildInput::Source> uninstaller = input.uninstaller;
    if (options.sign) {
        if (!work.Create(options.output, error))
            return false;
        if (uninstaller) {
            const fs::path signedCopy = work.Path() / "uninstaller.exe";
            // The uninstaller has to be signed before packing, since its bytes become part of the
            // package that the check block covers.
            if (!SignProgram(*options.sign, uninstaller->path, signedCopy, error)) {
                error = SigningError("the uninstaller " + uninstaller->path.string(), *options.sign, error);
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
        // Stays 0 for a bare package. The CRC, the package length and the trailer all count from
        // here.
        packageStart = sink.Tell();
    }

    if (!WriteRecord(sink, input.record))
        return failWrite("cannot write " + options.output.string());

    BuildProgress counts;
    counts.files = input.fileSources.size();
    // hardware_concurrency may return 0 when the number is unknown, so the result is raised to at
    // least 1 below.
    counts.threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    if (counts.threads < 1)
        counts.threads = 1;
    for (const std::optional<BuildInput::Source>* text : {&input.readme, &input.licence, &input.uninstaller})
        if (*text)
            counts.bytesTotal += SizeOf((*text)->path);
    for (const BuildInput::Source& source : input.fileSources)
        counts.bytesTotal += SizeOf(source.path);
    uint64_t storedBase = 0;    // bytes in before the stored body being written
    uint64_t storedRead = 0;
    std::function<void()> report = [&] {
        counts.bytesOut = sink.Tell();
        if (options.progress)
            options.progress(counts);
    };
    // Turns progress within one stored body into a running total. After a readme of 300 bytes, 200
    // bytes of the licence are reported as 500. This needs storedDone after each body to move the
    // base on.
    Progress storedReport = [&](uint64_t consumed) {
        storedRead = consumed;
        counts.bytesIn = storedBase + consumed;
        report();
    };
    auto storedDone = [&] {
        storedBase += storedRead;
        storedRead = 0;
    };

    const std::optional<BuildInput::Source>* texts[] = {&input.readme, &input.licence};
    for (const std::optional<BuildInput::Source>* text : texts) {
        if (!*text)
            continue;
        OpenSource src;
        if (!Open(**text, src, error))
            return false;
        // One converter for each text, since it is fed chunk by chunk and nothing may carry over
        // from the readme into the licence.
        TextBodyConverter converter(input.textIsUtf8, input.packageUtf8);
        ChunkFilter filter = [&converter](const char* data, size_t size, bool final, std::string& o, std::string& e) {
            return converter.Feed(data, size, final, o, e);
        };
        std::string why;
        if (!WriteStoredBody(sink, ReadFromStream(src.stream), why, filter, storedReport)) {
            error = sink.Overflowed() ? tooLarge : (*text)->where + ": " + (*text)->path.string() + ": " + why;
            return false;
        }
        storedDone();
    }

    uint64_t fileBytes = 0;
    std::string codecField;
    if (input.lzma) {
        // Constructed even when there are no files, because the codec field is recorded for every
        // LZMA package. Settings() is read after Write, which may still change the literal
        // context.
        SolidBodies bodies(input, options, sink, counts, report);
        if (!input.fileSources.empty() && !bodies.Write(error))
            return false;
        fileBytes = bodies.Inflated();
        codecField = BodyCodecFieldBytes(bodies.Settings());
    } else if (!input.fileSources.empty()) {
        FileBodies bodies(input, options, sink, counts, report);
        if (!bodies.Write(error))
            return false;
        fileBytes = bodies.Inflated();
    }
    // The file bodies raised counts.bytesIn directly, so the base is brought up to it before the
    // uninstaller reports its progress.
    storedBase = counts.bytesIn;

    if (uninstaller) {
        OpenSource src;
        if (!Open(*uninstaller, src, error))
            return false;
        std::string why;
        // No filter is passed: a program must be stored byte for byte, unlike the texts.
        if (!WriteStoredBody(sink, ReadFromStream(src.stream), why, nullptr, storedReport)) {
            error = sink.Overflowed() ? tooLarge : uninstaller->where + ": " + input.uninstaller->path.string() + ": " + why;
            return false;
        }
    }

    // Behind the last body, where no reader of the bodies looks: the
    // extension record, then the check block.
    const std::string extension =
        ExtensionRecordBytes(TotalSizeFieldBytes(fileBytes) + (input.scopeField ? ScopeFieldBytes(input.scope) : std::string()) +
                             RowFlagsFieldBytes(input.record.files) + TextEncodingFieldBytes(input.packageUtf8) +
                             codecField);
    if (!sink.Write(extension.data(), extension.size()))
        return failWrite("cannot write " + options.output.string());

    // The check block covers the package as it now lies in the file (the
    // body lengths were patched in behind the writes), extension included.
    const uint64_t blockAt = sink.Tell();
    // The CRC is computed by reading the stream back, and C requires a flush between writing to a
    // stream and reading from it.
    if (fflush(out.Stream()) != 0)
        return failWrite("cannot write " + options.output.string());
    uint32_t crc = 0;
    if (!StreamCheckCrc(out.Stream(), packageStart, blockAt, &crc, error))
        return false;
    // The check block is built before the trailer exists, so it is told how many bytes will still
    // follow it.
    const uint64_t trailerSize = options.stub ? 4 : 0;
    const std::string block = CheckBlockBytes(crc, blockAt - packageStart, blockAt, trailerSize, options.stub.has_value());
    if (!sink.Write(block.data(), block.size()))
        return failWrite("cannot write " + options.output.string());

    // The last four bytes written hold the offset where the package begins: behind a stub of
    // 200,000 bytes they say 200000.
    if (options.stub) {
        std::string trailer;
        PutU32(trailer, static_cast<uint32_t>(packageStart));
        if (!sink.Write(trailer.data(), trailer.size()))
            return failWrite("cannot write " + options.output.string());
    }
    counts.bytesOut = sink.Tell();
    counts.stubBytes = packageStart;
    // Filled in before signing and renaming, so bytesOut is the size without a signature, and a
    // summary may be set even though the call then fails.
    if (summary)
        *summary = counts;
    if (!options.sign)
        return out.Commit(options.output, error);
    // The signing tool opens the file by its path, so everything still buffered must be on disk
    // first.
    if (!out.Close(options.output, error))
        return false;
    const fs::path signedInstaller = work.Path() / "setup.exe";
    if (!SignProgram(*options.sign, out.Path(), signedInstaller, error)) {
        error = SigningError("the installer " + options.output.string(), *options.sign, error);
        return false;
    }
    // The signed copy first takes the temporary name, then goes through RenameTo like an unsigned
    // output and gets the same permissions. If either step fails, the destructor removes the
    // temporary file.
    return out.Replace(signedInstaller, error) && out.RenameTo(options.output, error);
}

}  // namespace zapack
