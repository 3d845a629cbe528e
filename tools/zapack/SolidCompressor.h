// Compressing the file bodies of a solid package: the rows' headers and
// contents joined into one stream, cut into blocks of a fixed size, each
// block compressed as raw LZMA on a thread of its own. A block's encoder
// first reads the `lookback` bytes of the stream before it (a preset
// dictionary), so that its matches may reach into them as those of one
// stream would; the installer's decoder keeps its dictionary from block to
// block. The cuts depend on the block size alone and every block on its
// bytes and the lookback alone, so the output is the same for any number of
// threads.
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
    uint8_t props = 0;      // lc + 9 * (lp + 5 * pb)
    uint32_t blockSize = 0;
    uint32_t lookback = 0;  // 0: every block on its own dictionary
};
// For `inflated` bytes of rows in blocks of blockSize, each reading up to
// `lookback` bytes before it: the dictionary is no larger than the rows need
// (the installer allocates what it states), nor than a block when blocks
// stand alone; the lookback no larger than the dictionary.
LzmaSettings SolidLzmaSettings(uint32_t blockSize, uint32_t lookback, uint64_t inflated = UINT64_MAX);
std::string BodyCodecFieldBytes(const LzmaSettings& settings);

// Compresses one block as raw LZMA ending with its end marker. The window is
// the preset (the stream's presetSize bytes just before the block: at most
// settings.lookback) followed by the block, which starts at `position` in the
// stream; false when the encoder fails (out then holds its message).
bool CompressSolidBlock(const std::string& window, size_t presetSize, uint64_t position, const LzmaSettings& settings,
                        std::string& out);

// The literal context bits (lc; no literal position bits, no position bits)
// that make a sample of the first block smallest, tried on up to `threads`
// threads: text gains from up to a whole byte of context, executables from
// less. The choice depends on the block's bytes alone.
uint8_t ChooseLiteralContext(const std::string& block, const LzmaSettings& settings, int threads);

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
    // The settings' lc/lp/pb for the blocks submitted from now on.
    void SetProps(uint8_t props) { m_settings.props = props; }
    // A block after its preset, as CompressSolidBlock takes them.
    void Submit(std::string window, size_t presetSize, uint64_t position);
    size_t InFlight() const { return m_blocks.size(); }
    // Waits for the oldest block; false with error when it failed.
    bool TakeOldest(std::string& out, std::string& error);

private:
    LzmaSettings m_settings;
    size_t m_window;
    std::deque<std::future<std::pair<bool, std::string>>> m_blocks;
};

}  // namespace zapack
