// Bytes for the engine tests of both trees: package bodies built in memory as
// the package stores them (little-endian fields, DOS stamps, zlib streams,
// compressed and stored bodies, bytes that deflate cannot shrink), and whole
// files read and written (FileBytes.h) with a test's failure on a write.
#pragma once

#include "tests/common/FileBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace enginetest {

inline void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void PutU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

inline uint16_t DosDate(int year, int month, int day)
{
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

inline uint16_t DosTime(int hour, int minute, int second)
{
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// A zlib stream of data (level 0 stores it: 11 bytes more than the data).
inline std::string ZlibStream(const std::string& data, int level = 9)
{
    uLongf size = compressBound(data.size());
    std::string z(size, '\0');
    EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&z[0]), &size,
                              reinterpret_cast<const Bytef*>(data.data()), data.size(), level));
    z.resize(size);
    return z;
}

// The stream with a byte in its middle changed.
inline std::string Damaged(std::string stream)
{
    stream[stream.size() / 2] ^= 0x5A;
    return stream;
}

// A compressed body around an already made stream; length states its size
// unless given.
inline std::string CompressedBodyOf(const std::string& stream, uint16_t date, uint16_t time, long length = -1)
{
    std::string body;
    PutU32(body, length < 0 ? static_cast<uint32_t>(stream.size()) : static_cast<uint32_t>(length));
    PutU16(body, date);
    PutU16(body, time);
    return body + stream;
}

inline std::string CompressedBody(const std::string& data, uint16_t date = DosDate(2001, 6, 15),
                                  uint16_t time = DosTime(10, 30, 20), int level = 9)
{
    return CompressedBodyOf(ZlibStream(data, level), date, time);
}

inline std::string StoredBody(const std::string& data)
{
    std::string body;
    PutU32(body, static_cast<uint32_t>(data.size()));
    return body + data;
}

// Bytes that deflate cannot shrink, reproducibly.
inline std::string NoiseBytes(size_t n, uint32_t seed = 1)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 24);
    }
    return s;
}

inline std::string ReadFile(const std::string& path)
{
    return testfile::FileBytes(path);
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(testfile::WriteFileBytes(path, bytes)) << path;
}

}  // namespace enginetest
