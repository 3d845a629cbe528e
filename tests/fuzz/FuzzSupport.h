// Shared pieces of the fuzz targets: checks that end the run as a crash, the
// input as a package stream, and the per-process scratch directory that the
// extraction writes into.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

class CProjectRecord;

namespace fuzz {

// A broken expectation: printed, then abort() so that libFuzzer keeps the
// input as a crash.
[[noreturn]] void Fail(const char* file, int line, const char* what);

#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            ::fuzz::Fail(__FILE__, __LINE__, #condition); \
    } while (0)

// The input bytes as a read-only stream ("rb"). The bytes are copied, so the
// stream may outlive the fuzzer's buffer; the object must outlive the stream.
class InputStream
{
public:
    InputStream(const uint8_t* data, size_t size);
    // A new stream at offset 0; whoever gets it closes it.
    FILE* Open();
    // The bytes the next Open() reads.
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The scratch directory of this process, made on first use below
// $ONDRIX_FUZZ_SCRATCH, else /dev/shm, $TMPDIR or /tmp, and removed at exit.
// Local() is its path with '/', Engine() the same path in the engine's form
// with '\' (the host platform layer turns '\' back into '/').
class Scratch
{
public:
    static Scratch& Get();
    const std::string& Local() const { return m_local; }
    const std::string& Engine() const { return m_engine; }
    // Removes everything below the directory, which stays.
    void Clear();

    // 1 when the engine path names a place below the directory that no
    // ".." component can leave: it begins with Engine() and a separator and
    // has no ".." component. Cases count: the local file system tells them apart.
    int Contains(const char* enginePath) const;
    // The engine path of a place below the directory for any engine path: a
    // path that Contains() already is returned unchanged; otherwise it is put
    // below "<Engine()>\outside" with its leading separators dropped and
    // every ".." component turned into "__". The result may be longer than
    // any row; the caller checks its length.
    std::string Confine(const char* enginePath) const;

private:
    Scratch();
    std::string m_local;
    std::string m_engine;
};

// Removes a local file or a whole local directory tree (symbolic links are
// removed, never followed).
// Gives the record the fuzz input as its package stream and the fixed
// directories its macros expand to.
void AttachInput(CProjectRecord& record, InputStream& input);

void RemoveTree(const std::string& path);

// Reads a whole local file; false when it cannot be opened.
bool ReadLocalFile(const std::string& path, std::string* bytes);

}  // namespace fuzz
