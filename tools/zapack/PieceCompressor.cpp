// The compressing threads and the deflate of one piece.
#include "tools/zapack/PieceCompressor.h"

#include <string.h>
#include <zlib.h>

#include "tools/zapack/PackageWriter.h"

namespace zapack {

namespace {

// Runs on a worker without the lock, so it touches nothing but its own piece. Failure is reported
// through piece.error.
void Compress(Piece& piece, int level)
{
    if (piece.whole) {
        // The same writer as a single-threaded build, so that small files
        // keep their bytes.
        MemorySink sink;
        // A whole piece's output is a complete body, with length and stamp; the other branch
        // yields bare deflate data.
        if (WriteCompressedBody(sink, ReadFromString(std::move(piece.input)), piece.dosDate, piece.dosTime, level,
                                piece.error))
            piece.output = std::move(sink.bytes);
        // Frees the memory now, as a finished piece may wait long for its turn.
        piece.input = std::string();
        return;
    }
    // Must precede the clearing of input. Starting from 1, Adler-32's initial value, makes the sum
    // independent of other pieces.
    piece.adler = static_cast<uint32_t>(
        adler32(1, reinterpret_cast<const Bytef*>(piece.input.data()), static_cast<uInt>(piece.input.size())));
    if (!DeflatePiece(piece.input, piece.dictionary, level, piece.last, piece.output))
        piece.error = "cannot compress";
    piece.input = std::string();
    piece.dictionary = std::string();
}

}  // namespace

PieceCompressor::PieceCompressor(int threads, int level) : m_level(level)
{
    // Without a worker, TakeOldest would wait for ever.
    if (threads < 1)
        threads = 1;
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

PieceCompressor::~PieceCompressor()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so that a worker about to sleep cannot miss it. Pieces still waiting
        // are dropped; those being compressed are finished before join returns.
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void PieceCompressor::Submit(std::unique_ptr<Piece> piece)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_order owns the piece and keeps the order of submission; m_waiting only borrows it, so
        // the pointer is taken before the move.
        m_waiting.push_back(piece.get());
        m_order.push_back(std::move(piece));
    }
    m_wake.notify_one();
}

std::unique_ptr<Piece> PieceCompressor::TakeOldest()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_order.empty())
        return nullptr;
    // Waits for the oldest piece even if later ones are ready, so pieces come out as submitted.
    // The front is looked up again at each wake-up, so only one thread may take pieces.
    m_finished.wait(lock, [this] { return m_order.front()->done; });
    std::unique_ptr<Piece> piece = std::move(m_order.front());
    m_order.pop_front();
    return piece;
}

void PieceCompressor::Work()
{
    for (;;) {
        Piece* piece;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
            if (m_stop)
                return;
            piece = m_waiting.front();
            m_waiting.pop_front();
        }
        Compress(*piece, m_level);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The lock also makes the output visible to the taker. From here the piece may be
            // taken and freed, so the worker must not touch it again.
            piece->done = true;
        }
        m_finished.notify_all();
    }
}

uint16_t ZlibHeader(int level)
{
    // As deflateInit writes it: 32 KiB window, the level's flags, a check
    // that makes the 16-bit value a multiple of 31.
    unsigned flags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (flags << 6);
    // For level 6, 0x7880 leaves a remainder of 3, so 28 is added: 0x789C.
    header += 31 - header % 31;
    return static_cast<uint16_t>(header);
}

bool DeflatePiece(const std::string& input, const std::string& dictionary, int level, bool last,
                  std::string& output)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    // Negative window bits give raw deflate without header or trailer, so that pieces can be
    // joined into one stream.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // In a joined stream the dictionary must be the bytes directly before this input, since
    // matches may reach back into it.
    bool ok = dictionary.empty() ||
              deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                                   static_cast<uInt>(dictionary.size())) == Z_OK;
    // Room for the worst case plus the flush marker, so one call does it all.
    output.resize(deflateBound(&z, static_cast<uLong>(input.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(&output[0]);
    z.avail_out = static_cast<uInt>(output.size());
    // A full flush ends on a byte boundary with the stream still open for the next piece; Z_FINISH
    // marks the final block, so only the last piece may use it.
    const int flush = last ? Z_FINISH : Z_FULL_FLUSH;
    int rc = Z_OK;
    while (ok) {
        rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR)
            ok = false;
        else if (last ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0))
            break;
        else if (z.avail_out == 0) {
            size_t used = output.size();
            output.resize(used * 2);
            // Set again because resize may move the buffer.
            z.next_out = reinterpret_cast<Bytef*>(&output[used]);
            z.avail_out = static_cast<uInt>(output.size() - used);
        }
    }
    output.resize(output.size() - z.avail_out);
    deflateEnd(&z);
    return ok;
}

}  // namespace zapack
