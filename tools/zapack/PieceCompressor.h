// Compressing file bodies on several threads. A file of at most one piece is
// compressed whole, exactly as the single-threaded writer does it; a larger
// file is cut into pieces of a fixed size that are deflated side by side and
// joined into one zlib stream by the caller (header once, the pieces in order,
// the combined Adler-32 at the end). Pieces come back in the order they were
// submitted, so the output does not depend on the number of threads or on
// their timing.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zapack {

// Fixed: the bytes of a pieced body depend on it. 1 MiB keeps a core busy
// for tens of milliseconds per piece at level 9 and costs about 0.1 % of
// ratio against one stream.
const size_t kPieceSize = 1024 * 1024;

// Deflate looks back at most this far; each piece gets this much of the piece
// before it as its dictionary, so cutting costs almost no ratio.
const size_t kDictionarySize = 32 * 1024;

struct Piece
{
    // In
    std::string input;
    size_t inputSize = 0;           // input.size(), kept once input is freed
    size_t file = 0;                // the caller's index of the body's source
    bool whole = false;             // a complete compressed body of a small file
    uint16_t dosDate = 0, dosTime = 0;  // the body's stamp
    bool first = false;             // pieced: the body's first piece
    bool last = false;              // pieced: the last piece ends the deflate stream
    std::string dictionary;         // pieced: the end of the piece before (empty for the first)
    // Out
    std::string output;             // whole: the body with its length and stamp; pieced: raw deflate data
    uint32_t adler = 1;             // pieced: Adler-32 of input
    std::string error;              // set when compressing failed
    bool done = false;
};

class PieceCompressor
{
public:
    PieceCompressor(int threads, int level);
    ~PieceCompressor();
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    void Submit(std::unique_ptr<Piece> piece);
    size_t InFlight() const { return m_order.size(); }
    // Waits until the oldest piece submitted is compressed and hands it back.
    std::unique_ptr<Piece> TakeOldest();

private:
    void Work();

    int m_level;
    std::mutex m_mutex;
    std::condition_variable m_wake;     // workers: a piece is waiting, or stop
    std::condition_variable m_finished; // caller: a piece is done
    std::deque<std::unique_ptr<Piece>> m_order;  // submitted, not yet taken
    std::deque<Piece*> m_waiting;                // not yet started
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// The two bytes a zlib stream of this level begins with (no dictionary).
uint16_t ZlibHeader(int level);

// Deflates one piece as raw deflate data that ends on a byte boundary (a full
// flush), or with the final block when last is set.
bool DeflatePiece(const std::string& input, const std::string& dictionary, int level, bool last,
                  std::string& output);

}  // namespace zapack
