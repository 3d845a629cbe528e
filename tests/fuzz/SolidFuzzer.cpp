// Fuzz target: the reader of solid LZMA file bodies. The bytes are
//   1 byte   the number of file rows (1 to 8)
//   10 bytes the body codec field's value (codec, LZMA properties, block size)
//            (blocks on their own dictionaries or continuing one)
//   rest     the first file row's body: magic and blocks
// The field goes into an extension record that the package reader bounds as
// the installer's does (a value it refuses ends the input); the body, the
// other rows' empty bodies and a few bytes of something else behind them
// form the stream the reader walks.
//
// Checked: the reader never reads past the first body while it inflates,
// nor past the empty bodies when it ends; a row it gives whole has its
// stated size; and when every row came whole and the bodies ended where they
// must, what it gave is exactly what liblzma's own decoder makes of each
// block (given the output before it as its preset dictionary when the blocks
// continue one), the blocks but the last of the stated size, parsed into the
// rows' headers and bytes. So it never hands on a byte the stream does not hold.
// liblzma takes at most 4 literal context bits (lc + lp) where the installer
// takes 8; above 4 the checks but the last stand alone.
#include <lzma.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/SolidReader.h"
#include "package/PackageLayout.h"
#include "package/PackageStream.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// What one input may inflate to in all.
const uint64_t kOutputQuota = 8u << 20;
const size_t kHeader = 1 + kExtensionBodyCodecLength;

void Put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

FILE* StreamOf(const std::string& bytes)
{
    FILE* file = tmpfile();
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    rewind(file);
    return file;
}

// The blocks as liblzma decodes them, joined; false when the chain or a
// block is not sound, or a block but the last is not of the block size.
bool ModelInflate(const std::string& body, const PackageExtension& extension, std::string* out)
{
    if (body.size() < sizeof kSolidMagic || memcmp(body.data(), kSolidMagic, sizeof kSolidMagic) != 0)
        return false;
    size_t at = sizeof kSolidMagic;
    while (at < body.size()) {
        if (body.size() - at < 4)
            return false;
        const uint32_t length = LoadLittleEndian32(reinterpret_cast<const uint8_t*>(body.data() + at));
        at += 4;
        if (length == 0 || length > body.size() - at)
            return false;
        if (!out->empty() && out->size() % extension.blockSize != 0)
            return false;   // the block before was short, yet not the last
        lzma_options_lzma options;
        memset(&options, 0, sizeof options);
        const unsigned props = extension.lzmaProps[0];
        options.lc = props % 9;
        options.lp = props / 9 % 5;
        options.pb = props / 45;
        options.dict_size = extension.dictionarySize;
        // A block that continues the dictionary: what came before it, as
        // much as the dictionary holds.
        if (extension.continued && !out->empty()) {
            const size_t keep = std::min<size_t>(out->size(), extension.dictionarySize);
            options.preset_dict = reinterpret_cast<const uint8_t*>(out->data() + out->size() - keep);
            options.preset_dict_size = static_cast<uint32_t>(keep);
        }
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream z = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&z, filters) != LZMA_OK)
            return false;
        std::string block(static_cast<size_t>(extension.blockSize) + 1, '\0');
        z.next_in = reinterpret_cast<const uint8_t*>(body.data() + at);
        z.avail_in = length;
        z.next_out = reinterpret_cast<uint8_t*>(&block[0]);
        z.avail_out = block.size();
        const lzma_ret result = lzma_code(&z, LZMA_FINISH);
        block.resize(block.size() - z.avail_out);
        const bool whole = result == LZMA_STREAM_END && z.avail_in == 0 && block.size() <= extension.blockSize;
        lzma_end(&z);
        if (!whole)
            return false;
        *out += block;
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader)
        return 0;
    const int rows = 1 + data[0] % 8;
    // The field, bounded by the package reader.
    std::string field;
    field += std::string("\x06\x00\x01\x00", 4);
    Put32(field, kExtensionBodyCodecLength);
    field.append(reinterpret_cast<const char*>(data + 1), kExtensionBodyCodecLength);
    std::string record(kExtensionMagic, sizeof kExtensionMagic);
    Put32(record, static_cast<uint32_t>(kExtensionHeaderSize + field.size()));
    Put32(record, 0);
    record += field;
    CPackageStream fields;
    fields.Attach(StreamOf(record));
    if (fields.ReadExtension(0, static_cast<long>(record.size())) != 1)
        return 0;
    const PackageExtension extension = fields.Extension();
    FUZZ_CHECK(extension.codec == kBodyCodecSolidLzma);
    FUZZ_CHECK(extension.dictionarySize >= kLzmaDictionaryMin && extension.dictionarySize <= kLzmaDictionaryMax);
    // The fuzzer's dictionaries stay small; the bound itself is checked above.
    if (extension.dictionarySize > (4u << 20) || extension.blockSize > (4u << 20))
        return 0;

    const std::string body(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
    std::string package;
    Put32(package, static_cast<uint32_t>(body.size()));
    Put32(package, kPlaceholderDate | static_cast<uint32_t>(kPlaceholderTime) << 16);
    package += body;
    const long bodyEnd = static_cast<long>(package.size());
    for (int i = 1; i < rows; ++i) {
        Put32(package, 0);
        Put32(package, 0);
    }
    const long bodiesEnd = static_cast<long>(package.size());
    package += "behind";
    CPackageStream stream;
    stream.Attach(StreamOf(package));

    CSolidReader reader;
    if (!reader.Begin(stream, extension))
        return 0;
    FILE* out = tmpfile();
    FUZZ_CHECK(out != nullptr);
    std::string given;
    bool whole = true;
    uint64_t total = 0;
    for (int i = 0; i < rows && whole; ++i) {
        uint32_t rowSize;
        uint16_t date, time;
        whole = reader.NextRow(&rowSize, &date, &time) == 1;
        FUZZ_CHECK(stream.Tell() <= bodyEnd);
        if (!whole)
            break;
        total += rowSize;
        if (total > kOutputQuota)
            break;
        const long before = ftell(out);
        whole = reader.CopyRow(out) == 1;
        FUZZ_CHECK(stream.Tell() <= bodyEnd);
        if (whole)
            FUZZ_CHECK(ftell(out) - before == static_cast<long>(rowSize));
        std::string header;
        Put32(header, rowSize);
        Put32(header, date | static_cast<uint32_t>(time) << 16);
        given += header;
    }
    if (whole && total <= kOutputQuota && reader.End(rows - 1)) {
        FUZZ_CHECK(stream.Tell() == bodiesEnd);
        // Every row's header, then its bytes, as the reader gave them.
        std::string bytes(static_cast<size_t>(ftell(out)), '\0');
        rewind(out);
        FUZZ_CHECK(bytes.empty() || fread(&bytes[0], 1, bytes.size(), out) == bytes.size());
        std::string joined;
        size_t at = 0;
        for (size_t h = 0; h < given.size(); h += kSolidRowHeaderSize) {
            const uint32_t rowSize = LoadLittleEndian32(reinterpret_cast<const uint8_t*>(given.data() + h));
            joined += given.substr(h, kSolidRowHeaderSize) + bytes.substr(at, rowSize);
            at += rowSize;
        }
        const unsigned props = extension.lzmaProps[0];
        if (props % 9 + props / 9 % 5 <= 4) {
            std::string model;
            FUZZ_CHECK(ModelInflate(body, extension, &model));
            FUZZ_CHECK(model == joined);
        }
    }
    fclose(out);
    return 0;
}
