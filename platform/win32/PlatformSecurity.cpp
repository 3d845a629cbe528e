// The install log's check on Win32: a stream no one else may write while it
// is read, and its SHA-256. Its access rights, which only the installer
// sets, are in PlatformProtect.cpp, so that the uninstaller imports none of
// those calls.
//
// Every call here lives in ADVAPI32, which the programs import already for
// the registry: it is one of the DLLs always taken from the system
// directory, and these functions are there on every system the programs run
// on, so none of them is looked up at run time.
#include "platform/Platform.h"

#include <windows.h>
#include <share.h>
#include <wincrypt.h>

FILE* PlatOpenFileDenyWrite(const char* path)
{
    return _fsopen(path, "rb", _SH_DENYWR);
}

namespace {

const int kHashChunk = 16384;

// SHA-256 of size bytes in memory, then of the stream (when given) from its
// position to its end.
int HashBytesThenStream(const void* bytes, size_t size, FILE* stream, unsigned char* digest)
{
    HCRYPTPROV provider;
    if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return 0;
    HCRYPTHASH hash;
    int hashed = 0;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
        hashed = size == 0 || CryptHashData(hash, static_cast<const BYTE*>(bytes), static_cast<DWORD>(size), 0);
        BYTE chunk[kHashChunk];
        size_t n;
        while (hashed && stream != nullptr && (n = fread(chunk, 1, sizeof chunk, stream)) > 0)
            hashed = CryptHashData(hash, chunk, static_cast<DWORD>(n), 0);
        if (stream != nullptr && ferror(stream))
            hashed = 0;
        DWORD length = kPlatSha256Size;
        if (hashed && (!CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0) || length != kPlatSha256Size))
            hashed = 0;
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return hashed;
}

}  // namespace

const char kPlatTextLineEnd[] = "\r\n";

int PlatHashStream(FILE* stream, unsigned char* digest)
{
    return HashBytesThenStream(nullptr, 0, stream, digest);
}

int PlatHashBytes(const void* bytes, size_t size, unsigned char* digest)
{
    return HashBytesThenStream(bytes, size, nullptr, digest);
}
