// Fuzz target: the bytes are a package. The record is loaded and the bodies
// behind it are walked in the stub's order through the engine's own
// extraction: the readme and licence texts as the wizard reads them, one
// compressed body per file row with CopyCompressedFile, and the uninstaller
// with CopyFileA. Every directory the rows name is put inside this process's
// scratch directory, so no write lands anywhere else.
//
// Almost every change to a record breaks its checksum, and the stub reads no
// body behind a damaged record; so before the walk the stored checksum is
// set to the running one (the record loader's own target covers checksums).
//
// Checked on every body: the read position ends exactly behind it (or at the
// end of the package when the body claims more than there is), and a file
// reported as written holds exactly what the body's zlib stream inflates to.
#include <string.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/InstallEngine.h"
#include "package/PackageLayout.h"
#include "platform/fake/FakePlatform.h"
#include "package/Constants.h"
#include "package/FieldReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Bytes one input may have written to the scratch directory in all.
const long kScratchQuota = 16L << 20;
// deflate packs at most 1032 output bytes into one input byte, less for the
// stream's header and check value.
const long kInflateRatio = 1032;

std::string LocalPath(const char* enginePath)
{
    return fake::LocalPath(enginePath);
}

bool IsRegularFile(const std::string& local, long* size = nullptr)
{
    struct stat st;
    if (stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = static_cast<long>(st.st_size);
    return true;
}

// A body as it lies at the read position: where the stub must stand after
// it, and its content when it lies wholly inside the package.
struct Body
{
    long start = 0;
    long end = 0;           // where the read position must end up
    bool whole = false;     // header and content inside the package
    uint32_t length = 0;    // stated content length
    std::string content;    // the content, when whole
};

Body PeekBody(const CProjectRecord& record, int headerSize)
{
    Body body;
    FILE* package = record.m_stream.File();
    body.start = ftell(package);
    body.end = record.m_stream.DataEnd();
    FUZZ_CHECK(body.start >= 0 && body.start <= record.m_stream.DataEnd());
    if (record.m_stream.DataEnd() - body.start < headerSize)
        return body;
    unsigned char header[8];
    FUZZ_CHECK(fread(header, 1, static_cast<size_t>(headerSize), package) == static_cast<size_t>(headerSize));
    body.length = LoadLittleEndian32(header);
    const long room = record.m_stream.DataEnd() - body.start - headerSize;
    if (body.length <= static_cast<unsigned long>(room)) {
        body.whole = true;
        body.end = body.start + headerSize + static_cast<long>(body.length);
        body.content.resize(body.length);
        if (body.length > 0)
            FUZZ_CHECK(fread(&body.content[0], 1, body.length, package) == body.length);
    }
    FUZZ_CHECK(fseek(package, body.start, SEEK_SET) == 0);
    return body;
}

// What the body's zlib stream inflates to, as the engine must write it: one
// complete stream that ends with the body's last byte; an empty body is an
// empty file. False for anything else or more than limit bytes.
bool Inflate(const std::string& stream, long limit, std::string* out)
{
    out->clear();
    if (stream.empty())
        return true;
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    unsigned char chunk[16384];
    int result;
    do {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out->append(reinterpret_cast<char*>(chunk), sizeof chunk - z.avail_out);
        if (static_cast<long>(out->size()) > limit)
            break;
    } while (result == Z_OK && !(z.avail_in == 0 && z.avail_out > 0));
    inflateEnd(&z);
    return result == Z_STREAM_END && z.avail_in == 0 && static_cast<long>(out->size()) <= limit;
}

// Reads a record's fields as LoadProject does, folding them into the running
// checksum, up to the stored checksum.
class CRecordFields
{
public:
    CRecordFields(FILE* stream, long end) : m_stream(stream), m_end(end) {}

    int32_t Int()
    {
        int32_t value = 0;
        if (!m_damaged)
            m_crc = ReadInt(m_stream, &value, m_crc, &m_damaged);
        return value;
    }

    void Strings(int count, int size = CProjectRecord::kBufferSize)
    {
        for (int i = 0; i < count && !m_damaged; ++i)
            m_crc = ReadString(m_stream, m_buffer, size, m_crc, &m_damaged);
    }

    int32_t Count()
    {
        const int32_t count = Int();
        if (count <= 0 || m_damaged)
            return 0;
        const long at = ftell(m_stream);
        if (at < 0 || at > m_end || count > (m_end - at) / 4) {
            m_damaged = 1;
            return 0;
        }
        return count;
    }

    // Where the stored checksum lies and what it must be; false when the
    // record is damaged before it.
    bool Checksum(long* offset, uint32_t* crc)
    {
        Int();              // leading value
        Strings(4);         // product, version, company, copyright
        Int();              // readme flag
        Strings(1);
        Int();              // licence flag
        Strings(1);
        Strings(1);         // destination
        for (int32_t i = Count(); i > 0 && !m_damaged; --i) {
            const int32_t kind = Int();
            Strings(1, CProjectRecord::kRowPathSize);
            if (kind == 1)
                Int();      // mode
        }
        for (int32_t i = Count(); i > 0 && !m_damaged; --i) {
            const int32_t kind = Int();
            if (kind == 2) {
                Strings(3);
            } else if (kind == 3) {
                Strings(8);
            } else if (kind == 4) {
                Strings(1, CProjectRecord::kIdentifierSize);
                Strings(1);
                Strings(1, CProjectRecord::kIdentifierSize);
            } else if (kind == 5) {
                Strings(1, CProjectRecord::kIdentifierSize);
                Strings(7);
            }
        }
        Int();              // uninstaller flag
        Int();              // password flag
        Int();              // password check
        Strings(4);
        Strings(Count());   // reserved list
        Strings(2);
        Strings(2);         // run entries
        Int();              // reserved value
        *offset = ftell(m_stream);
        *crc = m_crc;
        return !m_damaged && *offset >= 0 && m_end - *offset >= 4;
    }

private:
    FILE* m_stream;
    long m_end;
    uint32_t m_crc = kRecordChecksumStart;
    int m_damaged = 0;
    char m_buffer[CProjectRecord::kBufferSize];
};

// Stores the running checksum as the record's checksum. True when the record
// is otherwise sound, so that the loader must now accept it.
bool RepairChecksum(fuzz::InputStream& input)
{
    CProjectRecord record;
    record.m_stream.Attach(input.Open());
    if (!record.m_stream.Locate())
        return false;
    long offset;
    uint32_t crc;
    if (!CRecordFields(record.m_stream.File(), record.m_stream.FileEnd()).Checksum(&offset, &crc))
        return false;
    const long start = ftell(record.m_stream.File());
    std::vector<uint8_t>& bytes = input.Bytes();
    std::vector<uint8_t> stored(bytes.begin() + offset, bytes.begin() + offset + 4);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(offset) + i] = static_cast<uint8_t>(crc >> (8 * i));
    // In an executable whose record ends the file, the checksum is also the
    // trailer that locates the record: such a record is left as it was.
    CProjectRecord again;
    again.m_stream.Attach(input.Open());
    if (again.m_stream.Locate() && ftell(again.m_stream.File()) == start)
        return true;
    std::copy(stored.begin(), stored.end(), bytes.begin() + offset);
    return false;
}

// What the wizard must show of the two text bodies and where the stream must
// stand behind them, read from a stream of its own: each body's length cut
// at the package end, its text up to the first zero byte.
struct Texts
{
    std::string readme;
    std::string licence;
    long end = 0;
};

Texts ExpectedTexts(fuzz::InputStream& input)
{
    Texts texts;
    CProjectRecord probe;
    probe.m_stream.Attach(input.Open());
    FUZZ_CHECK(probe.m_stream.Locate() && probe.LoadProject());
    FILE* package = probe.m_stream.File();
    std::string* const shown[] = {probe.m_showReadme == 1 ? &texts.readme : nullptr,
                                  probe.m_showLicense == 1 ? &texts.licence : nullptr};
    for (std::string* text : shown) {
        unsigned char header[4];
        if (text == nullptr || fread(header, 1, 4, package) != 4)
            continue;
        const long rest = probe.m_stream.DataEnd() - ftell(package);
        const uint32_t length = std::min(LoadLittleEndian32(header), static_cast<uint32_t>(rest));
        std::string bytes(length, '\0');
        if (length > 0)
            FUZZ_CHECK(fread(&bytes[0], 1, length, package) == length);
        *text = bytes.c_str();
    }
    texts.end = ftell(package);
    return texts;
}

class CBodyWalk
{
public:
    // written: the bytes this input has put in the scratch directory so far.
    CBodyWalk(CInstallEngine& engine, long* written)
        : m_engine(engine), m_scratch(fuzz::Scratch::Get()), m_written(*written)
    {
    }

    // One file row of kind '0', expanded as the installation run does.
    void ExtractRow(const char* stored)
    {
        char row[kRowBufferSize];
        const size_t length = strlen(stored);
        bool expanded = length + 1 <= static_cast<size_t>(kRowBufferSize);
        if (expanded) {
            memcpy(row, stored, length + 1);
            expanded = m_engine.ReplaceMacro(row, kRowBufferSize) == 1;
        }
        if (!expanded) {
            // The run skips a row it cannot expand. CopyCompressedFile
            // refuses a row longer than the row buffer in the same way: the
            // body goes by and nothing on disk is touched.
            std::string refused = "00" + std::string(kRowBufferSize, 'x');
            Extract(&refused[0], false);
            return;
        }
        // Kind and mode stay; the path is put inside the scratch directory.
        std::string confined = row;
        if (confined.size() >= 2)
            confined = confined.substr(0, 2) + m_scratch.Confine(row + 2);
        Extract(&confined[0], true);
    }

    void ExtractUninstaller()
    {
        std::string path = static_cast<const char*>(m_engine.Record().m_windowsDir);
        path += "\\ZAPREM.EXE";
        FUZZ_CHECK(m_scratch.Contains(path.c_str()));
        const Body body = PeekBody(m_engine.Record(), 4);
        const int written = m_engine.CopyFileA(&path[0]);
        FUZZ_CHECK(ftell(m_engine.Record().m_stream.File()) == body.end);
        if (written) {
            FUZZ_CHECK(body.whole);
            std::string bytes;
            FUZZ_CHECK(fuzz::ReadLocalFile(LocalPath(path.c_str()), &bytes));
            FUZZ_CHECK(bytes == body.content);
        }
    }

private:
    void Extract(char* row, bool mayWrite)
    {
        const size_t rowLength = strlen(row);
        const char* target = rowLength >= 2 ? row + 2 : "";
        const char mode = rowLength >= 2 ? row[1] : '0';
        const bool checkable = rowLength >= 2 && rowLength < static_cast<size_t>(kRowBufferSize);
        if (checkable)
            FUZZ_CHECK(m_scratch.Contains(target));
        const std::string local = LocalPath(target);
        const bool existed = checkable && IsRegularFile(local);

        const Body body = PeekBody(m_engine.Record(), 8);
        const long room = kScratchQuota - m_written;
        // Only a body that might inflate beyond the quota gets a limit: the
        // limit's stream has no file descriptor, so the file time is not set.
        if (checkable && static_cast<long long>(body.length) * kInflateRatio + 1024 > room)
            fake::SetWriteLimit(target, room > 0 ? room : 0);

        const int lines = m_engine.m_journal.GetLines().GetSize();
        const int result = m_engine.CopyCompressedFile(row);
        FUZZ_CHECK(ftell(m_engine.Record().m_stream.File()) == body.end);
        if (!mayWrite)
            FUZZ_CHECK(result == 0 && m_engine.m_journal.GetLines().GetSize() == lines);

        if (!result) {
            FUZZ_CHECK(m_engine.m_journal.GetFailureCount() > 0);
            FUZZ_CHECK(strcmp(m_engine.m_journal.GetFailurePath(m_engine.m_journal.GetFailureCount() - 1), target) == 0);
            return;
        }
        FUZZ_CHECK(checkable && body.whole);
        long size = 0;
        const bool isFile = IsRegularFile(local, &size);
        if (isFile)
            m_written += size;
        // Modes '1' and '2' may keep the file that was there; every other
        // mode, and any mode on a new file, writes the body.
        if ((mode == '1' || mode == '2') && existed)
            return;
        FUZZ_CHECK(isFile);
        std::string expected;
        FUZZ_CHECK(Inflate(body.content, room, &expected));
        std::string bytes;
        FUZZ_CHECK(fuzz::ReadLocalFile(local, &bytes));
        FUZZ_CHECK(bytes == expected);
        const int last = m_engine.m_journal.GetLines().GetSize() - 1;
        FUZZ_CHECK(last >= lines);
        FUZZ_CHECK(strcmp(m_engine.m_journal.GetLines()[last], (std::string("CopyFile ") + target).c_str()) == 0);
    }

    CInstallEngine& m_engine;
    const fuzz::Scratch& m_scratch;
    long& m_written;
};

// One installation of the package, as far as bodies go. False when the
// record is refused.
bool Install(fuzz::InputStream& input, bool repaired, long* written)
{
    const std::string root = fuzz::Scratch::Get().Engine();
    fake::SetWindowsDirectory((root + "\\WINDOWS").c_str());
    fake::SetSystemDirectory((root + "\\WINDOWS\\SYSTEM").c_str());
    fake::SetProgramFilesDir((root + "\\Program Files").c_str());
    CProjectRecord record;
    CInstallEngine engine(record);
    record.m_stream.Attach(input.Open());
    // The wizard's road to the first file body, with both texts read.
    CString readme, licence;
    const int loaded = record.OpenToFirstBody(nullptr, &readme, &licence);
    if (repaired)
        FUZZ_CHECK(loaded == 1);
    // The stub shows its "damaged" message and reads no body.
    if (!loaded)
        return false;

    // The destination the user confirms: the package's own, unless it lies
    // outside the scratch directory.
    engine.m_destDir = record.m_destDir;
    if (!fuzz::Scratch::Get().Contains(engine.m_destDir))
        engine.m_destDir = (root + "\\dest").c_str();

    const Texts expected = ExpectedTexts(input);
    FUZZ_CHECK(expected.readme == static_cast<const char*>(readme));
    FUZZ_CHECK(expected.licence == static_cast<const char*>(licence));
    FUZZ_CHECK(ftell(record.m_stream.File()) == expected.end);

    CBodyWalk walk(engine, written);
    for (int i = 0; i < record.m_files.GetSize(); ++i) {
        if (record.m_files[i].GetAt(0) == '0')
            walk.ExtractRow(record.m_files[i]);
    }
    if (record.m_installUninstaller == 1)
        walk.ExtractUninstaller();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Scratch::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fake::Reset();
    fuzz::InputStream input(data, size);
    const bool repaired = RepairChecksum(input);
    // A second installation over the first meets every file it writes: the
    // overwrite modes, the backups and the file times come into play.
    long written = 0;
    if (Install(input, repaired, &written))
        Install(input, repaired, &written);
    fuzz::Scratch::Get().Clear();
    fake::Reset();
    return 0;
}
