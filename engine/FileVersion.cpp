// A program's version resource, found through its PE32 headers and resource
// directory.
#include "engine/FileVersion.h"

#include <stdio.h>
#include <string.h>

#include "package/PackageLayout.h"
#include "platform/Platform.h"

namespace {

const uint32_t kResourceVersion = 16;         // RT_VERSION
const uint32_t kFixedSignature = 0xFEEF04BDu; // VS_FIXEDFILEINFO.dwSignature
const uint32_t kMostSections = 96;            // the loader's own limit
const uint32_t kSubdirectory = 0x80000000u;
// VS_VERSIONINFO: three words, L"VS_VERSION_INFO" (32 bytes), padding to
// four, then the 52 bytes of VS_FIXEDFILEINFO.
const uint32_t kFixedAt = 40;
const uint32_t kFixedSize = 52;

class CImageReader
{
public:
    explicit CImageReader(FILE* file) : m_file(file), m_size(0)
    {
        if (fseek(file, 0, SEEK_END) == 0) {
            const long end = ftell(file);
            m_size = end > 0 ? static_cast<uint32_t>(end) : 0;
        }
    }
    // n bytes at offset, all inside the file; 0 otherwise.
    int Read(uint32_t offset, void* buffer, uint32_t n)
    {
        return offset <= m_size && n <= m_size - offset && fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0 &&
               fread(buffer, 1, n, m_file) == n;
    }

private:
    FILE* m_file;
    uint32_t m_size;
};

// The resource directory: where it starts in the file and in the image, and
// how much of the section lies behind it.
struct ResourceSection
{
    uint32_t fileStart, size, rva;
};

// The first entry of the directory at `at` (an offset into the section) with
// that id, or any entry when id is 0: its OffsetToData, 0 when none.
uint32_t FindEntry(CImageReader& image, const ResourceSection& section, uint32_t at, uint32_t id)
{
    unsigned char header[16];
    if (at > section.size || section.size - at < sizeof header ||
        !image.Read(section.fileStart + at, header, sizeof header))
        return 0;
    const uint32_t entries = LoadLittleEndian16(header + 12) + LoadLittleEndian16(header + 14);
    for (uint32_t i = 0; i < entries; ++i) {
        unsigned char entry[8];
        const uint32_t entryAt = at + 16 + 8 * i;
        if (entryAt > section.size || section.size - entryAt < 8 ||
            !image.Read(section.fileStart + entryAt, entry, sizeof entry))
            return 0;
        if (id == 0 || LoadLittleEndian32(entry) == id)
            return LoadLittleEndian32(entry + 4);
    }
    return 0;
}

}  // namespace

uint64_t ReadFileVersion(const char* path)
{
    FILE* file = PlatOpenFile(path, "rb");
    if (file == nullptr)
        return 0;
    CImageReader image(file);
    uint64_t version = 0;
    unsigned char buffer[kFixedAt + kFixedSize];
    do {
        if (!image.Read(0, buffer, 64) || buffer[0] != 'M' || buffer[1] != 'Z')
            break;
        // The PE signature, the file header and the optional header's data
        // directories up to the resource directory's (PE32 only).
        const uint32_t pe = LoadLittleEndian32(buffer + 60);
        unsigned char headers[24 + 96 + 24];
        if (!image.Read(pe, headers, sizeof headers) || memcmp(headers, "PE\0\0", 4) != 0 ||
            LoadLittleEndian16(headers + 24) != 0x10B || LoadLittleEndian32(headers + 24 + 92) < 3)
            break;
        const uint32_t sections = LoadLittleEndian16(headers + 6);
        const uint32_t optionalSize = LoadLittleEndian16(headers + 20);
        const uint32_t resourceRva = LoadLittleEndian32(headers + 24 + 96 + 16);
        if (sections > kMostSections || optionalSize < 96 + 24 || resourceRva == 0)
            break;
        // The section that holds the resource directory.
        ResourceSection section = {0, 0, 0};
        for (uint32_t i = 0; i < sections && section.size == 0; ++i) {
            unsigned char header[40];
            if (!image.Read(pe + 24 + optionalSize + 40 * i, header, sizeof header))
                break;
            const uint32_t va = LoadLittleEndian32(header + 12), rawSize = LoadLittleEndian32(header + 16);
            if (resourceRva >= va && resourceRva - va < rawSize) {
                section.rva = resourceRva;
                section.fileStart = LoadLittleEndian32(header + 20) + (resourceRva - va);
                section.size = rawSize - (resourceRva - va);
            }
        }
        // Type, name, language: the first version resource of all.
        uint32_t at = FindEntry(image, section, 0, kResourceVersion);
        if (!(at & kSubdirectory) || !((at = FindEntry(image, section, at & ~kSubdirectory, 0)) & kSubdirectory))
            break;
        at = FindEntry(image, section, at & ~kSubdirectory, 0);
        unsigned char data[16];
        if (at == 0 || (at & kSubdirectory) || at > section.size || section.size - at < sizeof data ||
            !image.Read(section.fileStart + at, data, sizeof data))
            break;
        // The data's address is the image's: inside this section, whole.
        const uint32_t dataRva = LoadLittleEndian32(data), dataSize = LoadLittleEndian32(data + 4);
        if (dataRva < section.rva || dataRva - section.rva > section.size || dataSize < sizeof buffer ||
            section.size - (dataRva - section.rva) < dataSize ||
            !image.Read(section.fileStart + (dataRva - section.rva), buffer, sizeof buffer))
            break;
        static const char kKey[] = "VS_VERSION_INFO";
        int keyMatches = 1;
        for (uint32_t i = 0; i < sizeof kKey; ++i)
            keyMatches &= LoadLittleEndian16(buffer + 6 + 2 * i) == static_cast<unsigned char>(kKey[i]);
        if (!keyMatches || LoadLittleEndian16(buffer) < sizeof buffer || LoadLittleEndian16(buffer + 2) != kFixedSize ||
            LoadLittleEndian32(buffer + kFixedAt) != kFixedSignature)
            break;
        version = (static_cast<uint64_t>(LoadLittleEndian32(buffer + kFixedAt + 8)) << 32) | LoadLittleEndian32(buffer + kFixedAt + 12);
    } while (0);
    fclose(file);
    return version;
}
