// Compressing the file bodies of a solid package: the rows' headers and
// contents joined into one stream, cut into blocks of a fixed size, each
// block compressed as raw LZMA on a thread of its own. The cuts depend on
// the block size alone and every block on its bytes alone, so the output is
// the same for any number of threads.
#pragma once

#include <stdint.h>

#include <deque>
#include <future>
#include <string>

namespace zapack {

// The LZMA settings every block is compressed with, and the body codec
// field's value that states them.
struct LzmaSettings
{
    uint32_t dictionarySize = 0;
    uint8_t props = 0;      // lc/lp/pb
    uint32_t blockSize = 0;
};
// For `inflated` bytes of rows in blocks of blockSize: the dictionary is no
// larger than a block, nor than the rows need (the installer allocates what
// it states).
LzmaSettings SolidLzmaSettings(uint32_t blockSize, uint64_t inflated = UINT64_MAX);
std::string BodyCodecFieldBytes(const LzmaSettings& settings);

// Compresses one block as raw LZMA ending with its end marker; false when the
// encoder fails (out then holds its message).
bool CompressSolidBlock(const std::string& in, const LzmaSettings& settings, std::string& out);

// Blocks handed in in order come back in the same order, compressed; at most
// `inFlight` are held at once.
class SolidCompressor
{
public:
    SolidCompressor(const LzmaSettings& settings, int threads);
    ~SolidCompressor();
    SolidCompressor(const SolidCompressor&) = delete;
    SolidCompressor& operator=(const SolidCompressor&) = delete;

    // Blocks that may be held at once: the threads, fewer when their
    // encoders would not fit in memory.
    size_t Window() const { return m_window; }
    void Submit(std::string block);
    size_t InFlight() const { return m_blocks.size(); }
    // Waits for the oldest block; false with error when it failed.
    bool TakeOldest(std::string& out, std::string& error);

private:
    LzmaSettings m_settings;
    size_t m_window;
    std::deque<std::future<std::pair<bool, std::string>>> m_blocks;
};

}  // namespace zapack
