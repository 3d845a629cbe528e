// Shared pieces of the engine's host tests: a scratch directory
// (tests/common/ScratchDir.h) that is the current directory while a test
// runs (so that "C:\..." paths land in its "C:" subdirectory), and file
// helpers; package bodies come from tests/common/TestBytes.h.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/InstallEngine.h"
#include "platform/fake/FakePlatform.h"
#include "tests/common/ByteStream.h"
#include "tests/common/ScratchDir.h"
#include "tests/common/TestBytes.h"
#include "tests/common/TextLines.h"

namespace enginetest {

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets a file's last-write and last-access time to a local time.
inline void SetLocalTime(const std::string& path, int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    const time_t stamp = mktime(&t);
    struct timeval times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), times)) << path;
}

// The local broken-down last-write time of a file.
inline struct tm LocalWriteTime(const std::string& path)
{
    struct stat st;
    struct tm t = {};
    if (stat(path.c_str(), &st) == 0)
        localtime_r(&st.st_mtime, &t);
    return t;
}

using testscratch::RemoveTree;
using testtext::Lines;

// Runs a test in a fresh scratch directory with a "C:" drive directory (and
// its "WINDOWS" directory) and a reset fake system.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Make("enginetest"));
        ASSERT_TRUE(m_scratch.Enter());
        ASSERT_EQ(0, mkdir("C:", 0777));
        // The Windows directory holds a run's rollback journal.
        mkdir("C:/WINDOWS", 0777);
        fake::Reset();
    }
    void TearDown() override
    {
        fake::Reset();
        ASSERT_TRUE(m_scratch.Leave());
        m_scratch.Remove();
    }

    // Gives the record a package stream holding bytes, read from the start.
    void Attach(CProjectRecord& record, const std::string& bytes)
    {
        FILE* f = testbytes::StreamOf(bytes);
        ASSERT_NE(nullptr, f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        rewind(f);
        record.m_stream.Attach(f);
    }

    static long Position(CProjectRecord& record) { return ftell(record.m_stream.File()); }

    // Local path of an engine path.
    static std::string Local(const std::string& path) { return fake::LocalPath(path); }

    testscratch::ScratchDir m_scratch;
};

}  // namespace enginetest
