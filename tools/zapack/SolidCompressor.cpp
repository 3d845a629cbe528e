// The LZMA of one block (the LZMA SDK's encoder), the literal context chosen
// for the package, and the blocks in flight.
#include "tools/zapack/SolidCompressor.h"

#include <stdlib.h>

#include <algorithm>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "package/PackageLayout.h"
#include "tools/zapack/LzmaBlock.h"
#include "tools/zapack/PackageWriter.h"

namespace zapack {

namespace {

// Level 9's dictionary; the literal context a package starts from.
const uint32_t kLevel9Dictionary = 64u << 20;
const int kDefaultLiteralContext = 3;

// Level 9's settings with the dictionary and literal and position bits
// chosen for the package, and matches looked for up to 128 bytes long
// (executables come out a quarter of a percent smaller than at 64).
ZapackLzmaOptions Options(const LzmaSettings& settings)
{
    ZapackLzmaOptions options;
    options.dictionarySize = settings.dictionarySize;
    options.lc = settings.props % 9;
    options.lp = settings.props / 9 % 5;
    options.pb = settings.props / 45;
    options.niceLength = 128;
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
    settings.blockSize = blockSize;
    uint64_t needed = kLzmaDictionaryMin;
    while (needed < inflated && needed < kLzmaDictionaryMax)
        needed *= 2;
    // Nothing to read before a block when one block holds it all; a block
    // that reads nothing before it cannot use more dictionary than itself.
    if (inflated <= blockSize)
        lookback = 0;
    settings.dictionarySize = static_cast<uint32_t>(
        std::min<uint64_t>({kLevel9Dictionary, lookback > 0 ? kLzmaDictionaryMax : blockSize, kLzmaDictionaryMax,
                            needed}));
    settings.lookback = std::min(lookback, settings.dictionarySize);
    // No position bits: the files are bytes of any alignment (executables
    // compress better without them, text the same).
    settings.props = kDefaultLiteralContext;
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

bool CompressSolidBlock(const std::string& window, size_t presetSize, uint64_t position, const LzmaSettings& settings,
                        std::string& out)
{
    const ZapackLzmaOptions options = Options(settings);
    uint8_t* coded = nullptr;
    size_t codedSize = 0;
    const int result =
        ZapackLzmaEncodeBlock(reinterpret_cast<const uint8_t*>(window.data()), presetSize, window.size() - presetSize,
                              presetSize == 0 ? 0 : position, &options, &coded, &codedSize);
    if (result != 0) {
        out = result == 1 ? "out of memory in the LZMA encoder" : "the LZMA encoder failed";
        return false;
    }
    out.assign(reinterpret_cast<const char*>(coded), codedSize);
    free(coded);
    return true;
}

uint8_t ChooseLiteralContext(const std::string& block, const LzmaSettings& settings, int threads)
{
    // Up to four pieces of a MiB spread over the block, each compressed on
    // its own: enough for text to show that it gains from a whole byte of
    // context and executables that they gain from less.
    const size_t piece = size_t(1) << 20;
    const int kPieces = 4;
    std::vector<std::string> pieces;
    if (block.size() <= kPieces * piece) {
        pieces.push_back(block);
    } else {
        for (int k = 0; k < kPieces; ++k)
            pieces.push_back(block.substr((block.size() - piece) / (kPieces - 1) * k, piece));
    }
    LzmaSettings trial = settings;
    const size_t sampled = std::min(block.size(), kPieces * piece);
    trial.dictionarySize = static_cast<uint32_t>(std::max<size_t>(kLzmaDictionaryMin, sampled));
    auto sizeWith = [&pieces, trial](int lc) {
        LzmaSettings with = trial;
        with.props = static_cast<uint8_t>(lc);
        uint64_t total = 0;
        for (const std::string& bytes : pieces) {
            std::string out;
            if (!CompressSolidBlock(bytes, 0, 0, with, out))
                return UINT64_MAX;
            total += out.size();
        }
        return total;
    };
    uint64_t sizes[kLzmaLcLpMax + 1];
    const int batch = std::max(threads, 1);
    for (int first = 0; first <= kLzmaLcLpMax; first += batch) {
        std::vector<std::future<uint64_t>> running;
        for (int lc = first; lc <= kLzmaLcLpMax && lc < first + batch; ++lc)
            running.push_back(std::async(batch > 1 ? std::launch::async : std::launch::deferred, sizeWith, lc));
        for (size_t i = 0; i < running.size(); ++i)
            sizes[first + static_cast<int>(i)] = running[i].get();
    }
    // The smallest; of equals, the fewest context bits (the smallest tables).
    int best = kDefaultLiteralContext;
    for (int lc = 0; lc <= kLzmaLcLpMax; ++lc)
        if (sizes[lc] < sizes[best] || (sizes[lc] == sizes[best] && lc < best))
            best = lc;
    return static_cast<uint8_t>(best);
}

SolidCompressor::SolidCompressor(const LzmaSettings& settings, int threads) : m_settings(settings)
{
    // An encoder's tables, the block after its preset, and its output.
    const uint64_t perBlock =
        ZapackLzmaEncoderMemory(settings.dictionarySize) + 2 * uint64_t(settings.blockSize) + settings.lookback;
    const uint64_t fit = std::max<uint64_t>(1, MemoryForBlocks() / perBlock);
    m_window = static_cast<size_t>(std::min<uint64_t>(fit, static_cast<uint64_t>(std::max(threads, 1))));
}

SolidCompressor::~SolidCompressor()
{
    for (auto& block : m_blocks)
        block.wait();
}

void SolidCompressor::Submit(std::string window, size_t presetSize, uint64_t position)
{
    const LzmaSettings settings = m_settings;
    m_blocks.push_back(std::async(std::launch::async, [settings, in = std::move(window), presetSize, position] {
        std::string out;
        const bool ok = CompressSolidBlock(in, presetSize, position, settings, out);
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
