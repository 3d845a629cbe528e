// CRC-32 and the checksummed field readers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "framework/Limits.h"
#include "package/Constants.h"
#include "package/FieldReader.h"

namespace {

std::string Le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A stored string: length, text, zero byte.
std::string Stored(const std::string& text)
{
    return Le32(static_cast<uint32_t>(text.size())) + text + std::string(1, '\0');
}

// A read-only stream over a copy of bytes; the copy lives as long as the fixture.
class StreamTest : public ::testing::Test
{
protected:
    FILE* Open(const std::string& bytes)
    {
        m_bytes = bytes;
        if (m_bytes.empty())
            m_stream = tmpfile();
        else
            m_stream = fmemopen(&m_bytes[0], m_bytes.size(), "rb");
        return m_stream;
    }
    void TearDown() override
    {
        if (m_stream)
            fclose(m_stream);
    }

    std::string m_bytes;
    FILE* m_stream = nullptr;
};

}  // namespace

TEST(Crc32, WorkedValues)
{
    EXPECT_EQ(0xCA6598D0u, StringCrc32("abc", 0));
    EXPECT_EQ(0xCADBBE3Du, StringCrc32("abc", 0xFFFFFFFFu));
    EXPECT_EQ(0x352441C2u, ~StringCrc32("abc", 0xFFFFFFFFu));
}

// Started from all ones and inverted, the routines are the standard CRC-32:
// checked against zlib over every byte value and an odd-sized buffer.
TEST(Crc32, MatchesStandardCrcWhenInverted)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<unsigned char>((i * 131 + 7) & 0xFF));
    for (int c = 0; c < 256; ++c) {
        const unsigned char b = static_cast<unsigned char>(c);
        ASSERT_EQ(crc32(0, &b, 1), ~Crc32(b, 0xFFFFFFFFu)) << "byte " << c;
    }
    EXPECT_EQ(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())),
              ~BufferCrc32(bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFFFFFFu));
}

TEST(Crc32, ChainsAcrossCalls)
{
    const char text[] = "project record";
    const uint32_t whole = BufferCrc32(text, 14, kRecordChecksumStart);
    uint32_t crc = BufferCrc32(text, 5, kRecordChecksumStart);
    crc = BufferCrc32(text + 5, 9, crc);
    EXPECT_EQ(whole, crc);
}

TEST(Crc32, NothingFoldedLeavesTheValue)
{
    const char bytes[] = "xyz";
    EXPECT_EQ(0x12345678u, BufferCrc32(bytes, 0, 0x12345678u));
    EXPECT_EQ(0x12345678u, BufferCrc32(bytes, -1, 0x12345678u));
    EXPECT_EQ(0x12345678u, BufferCrc32(bytes, INT32_MIN, 0x12345678u));
    EXPECT_EQ(0x12345678u, StringCrc32("", 0x12345678u));
}

TEST(Crc32, TextFoldedOnlyUpToItsFirstZero)
{
    const char text[] = "ab\0cd";
    EXPECT_EQ(StringCrc32("ab", 7), StringCrc32(text, 7));
    EXPECT_NE(BufferCrc32(text, 5, 7), StringCrc32(text, 7));
}

TEST_F(StreamTest, ReadIntWorkedValueAndPosition)
{
    FILE* f = Open(Le32(1) + Le32(0xFFFFFFFEu));
    int32_t value = 12345;
    int damaged = 0;
    EXPECT_EQ(0xB8BC6765u, ReadInt(f, &value, 0, &damaged));
    EXPECT_EQ(1, value);
    EXPECT_EQ(4, ftell(f));
    const uint32_t crc = ReadInt(f, &value, 0x55u, &damaged);
    EXPECT_EQ(-2, value);
    EXPECT_EQ(BufferCrc32("\xFE\xFF\xFF\xFF", 4, 0x55u), crc);
    EXPECT_EQ(0, damaged);
}

TEST_F(StreamTest, ReadIntOfZeroFoldsFourZeroBytes)
{
    FILE* f = Open(Le32(0));
    int32_t value = 99;
    const uint32_t crc = ReadInt(f, &value, 0x1234u);
    EXPECT_EQ(0, value);
    EXPECT_EQ(BufferCrc32("\0\0\0\0", 4, 0x1234u), crc);
    EXPECT_NE(0x1234u, crc);
}

TEST_F(StreamTest, ReadIntShortReadIsDamaged)
{
    FILE* f = Open(std::string("\x01\x02", 2));
    int32_t value = 99;
    int damaged = 0;
    ReadInt(f, &value, 0, &damaged);
    EXPECT_EQ(0, value);
    EXPECT_EQ(1, damaged);
}

TEST_F(StreamTest, ReadStringFoldsOnlyTheText)
{
    FILE* f = Open(Stored("MyApp") + Le32(7));
    char buffer[kRecordTextSize];
    int damaged = 0;
    const uint32_t crc = ReadString(f, buffer, sizeof buffer, kRecordChecksumStart, &damaged);
    EXPECT_STREQ("MyApp", buffer);
    EXPECT_EQ(StringCrc32("MyApp", kRecordChecksumStart), crc);
    EXPECT_EQ(0, damaged);
    // The stream stands directly behind the field.
    int32_t next = 0;
    ReadInt(f, &next, 0);
    EXPECT_EQ(7, next);
}

TEST_F(StreamTest, EmptyStringIsFiveBytesAndFoldsNothing)
{
    FILE* f = Open(Stored(""));
    ASSERT_EQ(5u, m_bytes.size());
    char buffer[16] = "Overwrite Me";
    int damaged = 0;
    EXPECT_EQ(0xABCDEF01u, ReadString(f, buffer, sizeof buffer, 0xABCDEF01u, &damaged));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(5, ftell(f));
    EXPECT_EQ(0, damaged);
}

TEST_F(StreamTest, EmbeddedZeroFoldsUpToIt)
{
    FILE* f = Open(Stored(std::string("ab\0cd", 5)));
    char buffer[16];
    int damaged = 0;
    EXPECT_EQ(StringCrc32("ab", 3), ReadString(f, buffer, sizeof buffer, 3, &damaged));
    EXPECT_STREQ("ab", buffer);
    EXPECT_EQ(0, damaged);
}

// A text of size - 1 characters exactly fills the buffer.
TEST_F(StreamTest, LongestTextFits)
{
    const std::string text(kRecordTextLimit, 'x');
    FILE* f = Open(Stored(text));
    std::vector<char> buffer(kRecordTextSize);
    int damaged = 0;
    EXPECT_EQ(StringCrc32(text.c_str(), 0), ReadString(f, buffer.data(), kRecordTextSize, 0, &damaged));
    EXPECT_EQ(text, std::string(buffer.data()));
    EXPECT_EQ(0, damaged);
}

struct DamagedCase
{
    const char* name;
    std::string bytes;
};

// Every damaged field: the flag is set, the buffer holds the empty text, the
// running checksum is unchanged, and nothing lands past buffer[size - 1]
// (guard bytes behind it; under ASan the heap block ends there too).
TEST_F(StreamTest, DamagedStringsStayInTheBuffer)
{
    const int size = 8;
    const DamagedCase cases[] = {
        {"length one too long", Stored("12345678")},
        {"length far too long", Le32(0x7FFFFFFFu) + "abcdefghijklmnop"},
        {"negative length", Le32(0xFFFFFFFFu) + "abcdefghijklmnop"},
        {"large negative length", Le32(0x80000000u) + "abcdefghijklmnop"},
        {"short length", std::string("\x03\x00", 2)},
        {"no length", std::string()},
        {"short text", Le32(6) + "abc"},
        {"zero byte missing", Le32(3) + "abcd"},
        {"zero byte missing at end of stream", Le32(3) + "abc"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = Open(c.bytes);
        ASSERT_NE(nullptr, f);
        std::vector<char> block(size + 8, 'G');
        memcpy(block.data(), "Sentine", 8);
        int damaged = 0;
        EXPECT_EQ(0x600DF00Du, ReadString(f, block.data(), size, 0x600DF00Du, &damaged));
        EXPECT_EQ(1, damaged);
        EXPECT_STREQ("", block.data());
        EXPECT_EQ(std::string(8, 'G'), std::string(block.data() + size, 8));
        fclose(f);
        m_stream = nullptr;

        // The same field into a heap block of exactly size bytes.
        f = Open(c.bytes);
        char* exact = new char[size];
        ReadString(f, exact, size, 0, nullptr);
        EXPECT_EQ(0, exact[0]);
        delete[] exact;
        fclose(f);
        m_stream = nullptr;
    }
}

TEST_F(StreamTest, DamagedFlagIsSticky)
{
    FILE* f = Open(Stored("much too long") + Stored("ok"));
    char buffer[8];
    int damaged = 0;
    ReadString(f, buffer, sizeof buffer, 0, &damaged);
    EXPECT_EQ(1, damaged);
    // A refused length is not skipped: the next read sees the text bytes,
    // and nothing clears the flag again.
    int32_t value = 0;
    ReadInt(f, &value, 0, &damaged);
    EXPECT_EQ(1, damaged);
}

TEST_F(StreamTest, ZeroSizeBufferIsNeverWritten)
{
    FILE* f = Open(Stored(""));
    char guard = 'G';
    int damaged = 0;
    ReadString(f, &guard, 0, 0, &damaged);
    EXPECT_EQ('G', guard);
    EXPECT_EQ(1, damaged);
}

// The three-argument forms, called as a caller that names no size would.
TEST_F(StreamTest, ThreeArgumentReadStringWorkedValues)
{
    FILE* f = Open(Stored("abc") + Stored("abc"));
    char array[16] = "Overwrite Me";
    EXPECT_EQ(0xCA6598D0u, ReadString(f, array, 0));
    EXPECT_STREQ("abc", array);
    std::vector<char> working(kRecordTextSize, 'z');
    char* pointer = working.data();
    EXPECT_EQ(0xCADBBE3Du, ReadString(f, pointer, 0xFFFFFFFFu));
    EXPECT_STREQ("abc", pointer);
    EXPECT_EQ(16, ftell(f));
}

// A plain pointer is bounded by the loader's 512-byte working buffer: 511
// characters fit, 512 are refused, and nothing lands behind the buffer
// (under ASan the heap block ends there).
TEST_F(StreamTest, ThreeArgumentReadStringPointerBoundIsTheWorkingBuffer)
{
    const std::string fits(kRecordTextSize - 1, 'x');
    const std::string tooLong(kRecordTextSize, 'y');
    FILE* f = Open(Stored(fits) + Stored(tooLong));
    std::vector<char> heap(kRecordTextSize);
    char* buffer = heap.data();
    EXPECT_EQ(StringCrc32(fits.c_str(), 7), ReadString(f, buffer, 7u));
    EXPECT_EQ(fits, std::string(buffer));
    EXPECT_EQ(7u, ReadString(f, buffer, 7u));
    EXPECT_STREQ("", buffer);
}

// An array argument is bounded by the array, not by the working buffer.
TEST_F(StreamTest, ThreeArgumentReadStringArrayBoundIsTheArray)
{
    struct
    {
        char buffer[8];
        char guard[8];
    } slots;
    memset(slots.guard, 0x5A, sizeof slots.guard);
    FILE* f = Open(Stored("1234567") + Stored("12345678"));
    EXPECT_EQ(StringCrc32("1234567", 0), ReadString(f, slots.buffer, 0));
    EXPECT_STREQ("1234567", slots.buffer);
    EXPECT_EQ(0u, ReadString(f, slots.buffer, 0));
    EXPECT_STREQ("", slots.buffer);
    for (char c : slots.guard)
        EXPECT_EQ(0x5A, c);
}

TEST_F(StreamTest, ReadIntIntoUnsignedVariable)
{
    FILE* f = Open(Le32(1) + Le32(0xFFFFFFFEu) + std::string("\x01", 1));
    uint32_t value = 12345;
    int damaged = 0;
    EXPECT_EQ(0xB8BC6765u, ReadInt(f, &value, 0));
    EXPECT_EQ(1u, value);
    EXPECT_EQ(BufferCrc32("\xFE\xFF\xFF\xFF", 4, 0x55u), ReadInt(f, &value, 0x55u, &damaged));
    EXPECT_EQ(0xFFFFFFFEu, value);
    EXPECT_EQ(0, damaged);
    ReadInt(f, &value, 0, &damaged);
    EXPECT_EQ(0u, value);
    EXPECT_EQ(1, damaged);
}
