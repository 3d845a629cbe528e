// The LZMA of one block (Debian's liblzma) and the blocks in flight.
#include "tools/zapack/SolidCompressor.h"

#include <lzma.h>

#include <algorithm>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "package/PackageLayout.h"
#include "tools/zapack/PackageWriter.h"

namespace zapack {

namespace {

// Level 9's settings with the dictionary and literal and position bits
// chosen for the package, and matches looked for up to 128 bytes long
// (executables come out a quarter of a percent smaller than at 64).
lzma_options_lzma Options(const LzmaSettings& settings)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 9);
    options.nice_len = 128;
    options.dict_size = settings.dictionarySize;
    options.lc = settings.props % 9;
    options.lp = settings.props / 9 % 5;
    options.pb = settings.props / 45;
    return options;
}

uint64_t MemoryForBlocks()
{
#ifdef _WIN32
    return uint64_t(1) << 30;   // a 32-bit process
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return uint64_t(2) << 30;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2;
#endif
}

}  // namespace

LzmaSettings SolidLzmaSettings(uint32_t blockSize, uint32_t lookback, uint64_t inflated)
{
    LzmaSettings settings;
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 9);
    settings.blockSize = blockSize;
    uint64_t needed = kLzmaDictionaryMin;
    while (needed < inflated && needed < kLzmaDictionaryMax)
        needed *= 2;
    // Nothing to read before a block when one block holds it all; a block
    // that reads nothing before it cannot use more dictionary than itself.
    if (inflated <= blockSize)
        lookback = 0;
    settings.dictionarySize = static_cast<uint32_t>(
        std::min<uint64_t>({options.dict_size, lookback > 0 ? kLzmaDictionaryMax : blockSize, kLzmaDictionaryMax,
                            needed}));
    settings.lookback = std::min(lookback, settings.dictionarySize);
    // No position bits: the files are bytes of any alignment (executables
    // compress better without them, text the same).
    settings.props = static_cast<uint8_t>(options.lc);
    return settings;
}

std::string BodyCodecFieldBytes(const LzmaSettings& settings)
{
    const int codec = settings.lookback > 0 ? kBodyCodecSolidLzmaContinued : kBodyCodecSolidLzma;
    std::string value(1, static_cast<char>(codec));
    value.push_back(static_cast<char>(settings.props));
    PutU32(value, settings.dictionarySize);
    PutU32(value, settings.blockSize);
    return ExtensionFieldBytes(kExtensionBodyCodec, kExtensionFieldRequired, value);
}

bool CompressSolidBlock(const std::string& in, const std::string& preset, const LzmaSettings& settings,
                        std::string& out)
{
    lzma_options_lzma options = Options(settings);
    if (!preset.empty()) {
        options.preset_dict = reinterpret_cast<const uint8_t*>(preset.data());
        options.preset_dict_size = static_cast<uint32_t>(preset.size());
    }
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
        out = "cannot start the LZMA encoder";
        return false;
    }
    out.resize(in.size() + in.size() / 16 + 4096);
    stream.next_in = reinterpret_cast<const uint8_t*>(in.data());
    stream.avail_in = in.size();
    stream.next_out = reinterpret_cast<uint8_t*>(&out[0]);
    stream.avail_out = out.size();
    lzma_ret result;
    while ((result = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK) {
        if (stream.avail_out == 0) {
            const size_t used = out.size();
            out.resize(used * 2);
            stream.next_out = reinterpret_cast<uint8_t*>(&out[used]);
            stream.avail_out = out.size() - used;
        }
    }
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END) {
        out = "the LZMA encoder failed (" + std::to_string(static_cast<int>(result)) + ")";
        return false;
    }
    return true;
}

SolidCompressor::SolidCompressor(const LzmaSettings& settings, int threads) : m_settings(settings)
{
    lzma_options_lzma options = Options(settings);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // An encoder's tables, the block, its preset and its output.
    const uint64_t perBlock =
        lzma_raw_encoder_memusage(filters) + 2 * uint64_t(settings.blockSize) + settings.lookback;
    const uint64_t fit = std::max<uint64_t>(1, MemoryForBlocks() / perBlock);
    m_window = static_cast<size_t>(std::min<uint64_t>(fit, static_cast<uint64_t>(std::max(threads, 1))));
}

SolidCompressor::~SolidCompressor()
{
    for (auto& block : m_blocks)
        block.wait();
}

void SolidCompressor::Submit(std::string block, std::string preset)
{
    const LzmaSettings settings = m_settings;
    m_blocks.push_back(std::async(std::launch::async, [settings, in = std::move(block), preset = std::move(preset)] {
        std::string out;
        const bool ok = CompressSolidBlock(in, preset, settings, out);
        return std::make_pair(ok, std::move(out));
    }));
}

bool SolidCompressor::TakeOldest(std::string& out, std::string& error)
{
    std::pair<bool, std::string> result = m_blocks.front().get();
    m_blocks.pop_front();
    if (!result.first) {
        error = result.second;
        return false;
    }
    out = std::move(result.second);
    return true;
}

}  // namespace zapack
