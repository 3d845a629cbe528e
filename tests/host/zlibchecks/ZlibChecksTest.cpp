// The installer's crc32 and adler32 give zlib's results, chained or not.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

// Declared by hand with C linkage, so only the names are checked at link time; a change of a
// parameter type must be repeated here.
extern "C" unsigned long StubCrc32(unsigned long crc, const unsigned char* bytes, unsigned length);
extern "C" unsigned long StubAdler32(unsigned long adler, const unsigned char* bytes, unsigned length);

namespace {

// A linear congruential generator: the unsigned product wraps, so the same n and seed give the
// same bytes on each run. Bits 16 to 23 are taken because the low bits repeat after short periods.
std::vector<unsigned char> Bytes(size_t n, unsigned seed)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (unsigned char)(seed >> 16);
    }
    return bytes;
}

TEST(ZlibChecks, NullBufferGivesTheStartValue)
{
    EXPECT_EQ(crc32(0, Z_NULL, 0), StubCrc32(0, nullptr, 0));
    // With a null buffer zlib ignores the adler passed in and returns 1, so 0 goes in and 1 is
    // expected back.
    EXPECT_EQ(adler32(0, Z_NULL, 0), StubAdler32(0, nullptr, 0));
}

TEST(ZlibChecks, SameAsZlibAcrossTheReductionBlock)
{
    // All 0xFF bytes make the sums grow fastest; 5552 is where they must be reduced.
    for (size_t n : { 0, 1, 15, 5551, 5552, 5553, 11104, 70000, 300000 }) {
        for (int pattern = 0; pattern < 2; pattern++) {
            std::vector<unsigned char> bytes = pattern ? std::vector<unsigned char>(n, 0xFF) : Bytes(n, (unsigned)n);
            const unsigned char* p = bytes.data();
            EXPECT_EQ(crc32(0, p, n), StubCrc32(0, p, n)) << n;
            EXPECT_EQ(adler32(1, p, n), StubAdler32(1, p, n)) << n;
        }
    }
}

TEST(ZlibChecks, ChainedPiecesGiveTheWholeSum)
{
    const std::vector<unsigned char> bytes = Bytes(20000, 7);
    unsigned long crc = 0, adler = 1;
    // 20000 bytes make 25 pieces of 777 and a last one of 575, so the piece borders fall at odd
    // offsets.
    for (size_t at = 0; at < bytes.size(); at += 777) {
        const unsigned piece = (unsigned)std::min<size_t>(777, bytes.size() - at);
        crc = StubCrc32(crc, bytes.data() + at, piece);
        adler = StubAdler32(adler, bytes.data() + at, piece);
    }
    EXPECT_EQ(crc32(0, bytes.data(), bytes.size()), crc);
    EXPECT_EQ(adler32(1, bytes.data(), bytes.size()), adler);
}

}  // namespace
